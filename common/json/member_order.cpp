#include "common/json/member_order.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace zazava::json {

void sort_members(boost::json::value& value) {
  if (auto* array = value.if_array()) {
    for (auto& element : *array)
      sort_members(element);
    return;
  }
  auto* object = value.if_object();
  if (object == nullptr) return;
  std::vector<boost::json::key_value_pair*> members;
  members.reserve(object->size());
  for (auto& member : *object) {
    sort_members(member.value());
    members.push_back(&member);
  }
  // std::string_view compares as unsigned bytes (char_traits<char>::compare).
  std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
    return std::string_view(a->key()) < std::string_view(b->key());
  });
  boost::json::object sorted(object->storage());
  sorted.reserve(members.size());
  for (auto* member : members)
    sorted.emplace(member->key(), std::move(member->value()));
  *object = std::move(sorted);
}

}  // namespace zazava::json
