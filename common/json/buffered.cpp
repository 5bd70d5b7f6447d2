#include "common/json/buffered.h"

#include <fmt/format.h>

#include "common/json/error_text.h"

namespace zazava::json {
namespace {

constexpr std::string_view kValueMissing = "value is missing";

}  // namespace

std::string BufferedSource::describe(const BufferedValue& value) const {
  switch (value.kind) {
    case Kind::null:
      return std::string(kDescribeNull);
    case Kind::boolean:
      return describe_bool(value.boolean);
    case Kind::number:
      return value.number.describe();
    case Kind::string:
      return describe_string(value.string);
    case Kind::array:
      return std::string(kDescribeSequence);
    case Kind::object:
      return std::string(kDescribeMap);
  }
  return {};
}

bool BufferedSource::fail(std::string message) {
  if (failed_) return false;
  failed_ = true;
  error_ = std::move(message);
  return false;
}

bool BufferedSource::peek_kind(Kind& kind) {
  if (failed_) return false;
  if (current_ == nullptr) return fail(std::string(kValueMissing));
  kind = current_->kind;
  return true;
}

bool BufferedSource::read_null() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::null) return fail_invalid_type("unit");
  current_ = nullptr;
  return true;
}

bool BufferedSource::read_bool(bool& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::boolean) return fail_invalid_type("a boolean");
  out = current_->boolean;
  current_ = nullptr;
  return true;
}

bool BufferedSource::read_number(Number& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::number) return fail_invalid_type("a number");
  out = current_->number;
  current_ = nullptr;
  return true;
}

bool BufferedSource::read_string(std::string& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::string) return fail_invalid_type("a string");
  out = current_->string;
  current_ = nullptr;
  return true;
}

bool BufferedSource::read_any(boost::json::value& out) {
  if (failed_) return false;
  if (current_ == nullptr) return fail(std::string(kValueMissing));
  out = to_boost_value(*current_);
  current_ = nullptr;
  return true;
}

bool BufferedSource::skip_value() {
  if (failed_) return false;
  if (current_ == nullptr) return fail(std::string(kValueMissing));
  current_ = nullptr;
  return true;
}

bool BufferedSource::begin_array() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::array) return fail_invalid_type("a sequence");
  frames_.push_back(Frame{current_, 0});
  current_ = nullptr;
  return true;
}

bool BufferedSource::next_element(bool& more) {
  if (failed_) return false;
  Frame& frame = frames_.back();
  if (frame.next >= frame.container->elements.size()) {
    frames_.pop_back();
    more = false;
    return true;
  }
  current_ = &frame.container->elements[frame.next++];
  more = true;
  return true;
}

bool BufferedSource::begin_object() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::object) return fail_invalid_type("a map");
  frames_.push_back(Frame{current_, 0});
  current_ = nullptr;
  return true;
}

bool BufferedSource::next_key(std::string& key, bool& more) {
  if (failed_) return false;
  Frame& frame = frames_.back();
  if (frame.next >= frame.container->members.size()) {
    frames_.pop_back();
    more = false;
    return true;
  }
  const BufferedMember& member = frame.container->members[frame.next++];
  key = member.name;
  current_ = &member.value;
  more = true;
  return true;
}

bool BufferedSource::read_enum_map_key(std::string& key) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::object || current_->members.size() != 1) {
    return fail(invalid_value(kDescribeMap, "map with a single key"));
  }
  bool more = false;
  return begin_object() && next_key(key, more);
}

bool BufferedSource::end_enum_map() {
  std::string ignored;
  bool more = false;
  return next_key(ignored, more);
}

bool BufferedSource::fail_extra_elements(std::size_t read) {
  const std::size_t given = frames_.back().container->elements.size();
  return fail(invalid_length(given, read == 1 ? std::string("1 element in sequence")
                                              : fmt::format("{} elements in sequence", read)));
}

bool BufferedSource::fail_invalid_type(std::string_view expected) {
  if (failed_) return false;
  if (current_ == nullptr) return fail(std::string(kValueMissing));
  return fail(invalid_type(describe(*current_), expected));
}

bool BufferedSource::fail_not_a_variant(std::string_view /*enum_name*/) {
  return fail_invalid_type("string or map");
}

boost::json::value to_boost_value(const BufferedValue& value) {
  switch (value.kind) {
    case Kind::null:
      return nullptr;
    case Kind::boolean:
      return value.boolean;
    case Kind::number:
      switch (value.number.kind) {
        case Number::Kind::unsigned_integer:
          if (value.number.u <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(value.number.u);
          }
          return value.number.u;
        case Number::Kind::negative_integer:
          return value.number.i;
        case Number::Kind::floating:
          return value.number.f;
      }
      return nullptr;
    case Kind::string:
      return boost::json::string(value.string);
    case Kind::array: {
      boost::json::array array;
      array.reserve(value.elements.size());
      for (const auto& element : value.elements)
        array.push_back(to_boost_value(element));
      return array;
    }
    case Kind::object: {
      boost::json::object object;
      for (const auto& member : value.members)
        object.insert_or_assign(member.name, to_boost_value(member.value));
      return object;
    }
  }
  return nullptr;
}

}  // namespace zazava::json
