#include "zelm/server/routes/zazava/adapter/json_util.h"

#include "common/json/error_text.h"
#include "common/text/unicode_text.h"

#include <boost/json/serialize.hpp>
#include <boost/json/serializer.hpp>

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

// Serialises a scalar straight onto `out`: a long string (a tool's output)
// is not first made whole in a copy of its own.
void append_serialized(std::string& out, const json::value& value) {
  json::serializer serializer;
  serializer.reset(&value);
  std::array<char, 4096> piece;
  while (!serializer.done())
    out += serializer.read(piece.data(), piece.size());
}

}  // namespace

void append_sorted_json(std::string& out, const json::value& value) {
  switch (value.kind()) {
    case json::kind::object: {
      const auto& object = value.get_object();
      std::vector<const json::key_value_pair*> members;
      members.reserve(object.size());
      for (const auto& member : object)
        members.push_back(&member);
      std::sort(members.begin(), members.end(),
                [](const auto* a, const auto* b) { return a->key() < b->key(); });
      out.push_back('{');
      bool first = true;
      for (const auto* member : members) {
        if (!first) out.push_back(',');
        first = false;
        out += json::serialize(json::string_view(member->key()));
        out.push_back(':');
        append_sorted_json(out, member->value());
      }
      out.push_back('}');
      return;
    }
    case json::kind::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value.get_array()) {
        if (!first) out.push_back(',');
        first = false;
        append_sorted_json(out, element);
      }
      out.push_back(']');
      return;
    }
    case json::kind::double_:
      out += ::zazava::json::format_double(value.get_double());
      return;
    default:
      append_serialized(out, value);
  }
}

std::string sorted_json(const json::value& value) {
  std::string out;
  append_sorted_json(out, value);
  return out;
}

bool is_blank(std::string_view text) noexcept {
  return ::zazava::text::trim_white_space(text).empty();
}

std::string_view trim(std::string_view text) noexcept {
  return ::zazava::text::trim_white_space(text);
}

std::optional<std::string_view> string_member(const json::object& object, std::string_view key) {
  const auto* found = object.if_contains(key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  const auto& text = found->get_string();
  return std::string_view(text.data(), text.size());
}

std::optional<std::string_view> string_member(const json::value& value, std::string_view key) {
  if (!value.is_object()) return std::nullopt;
  return string_member(value.get_object(), key);
}

const json::object* object_member(const json::object& object, std::string_view key) {
  const auto* found = object.if_contains(key);
  return found != nullptr ? found->if_object() : nullptr;
}

const json::array* array_member(const json::object& object, std::string_view key) {
  const auto* found = object.if_contains(key);
  return found != nullptr ? found->if_array() : nullptr;
}

std::string new_uuid_hex() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 0x0F];
  }
  return out;
}

std::int64_t unix_seconds_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return seconds < 0 ? 0 : seconds;
}

}  // namespace zelm::target_route
