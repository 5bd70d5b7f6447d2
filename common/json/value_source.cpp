#include "common/json/value_source.h"

#include <algorithm>

#include "common/json/error_text.h"

namespace zazava::json {
namespace {

Kind kind_of(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      return Kind::null;
    case boost::json::kind::bool_:
      return Kind::boolean;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
      return Kind::number;
    case boost::json::kind::string:
      return Kind::string;
    case boost::json::kind::array:
      return Kind::array;
    case boost::json::kind::object:
      return Kind::object;
  }
  return Kind::null;
}

Number number_of(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64:
      return Number::from_signed(value.get_int64());
    case boost::json::kind::uint64:
      return Number::from_unsigned(value.get_uint64());
    default:
      return Number::from_double(value.get_double());
  }
}

constexpr std::string_view kValueMissing = "value is missing";

}  // namespace

std::string ValueSource::describe(const boost::json::value& value) const {
  switch (kind_of(value)) {
    case Kind::null:
      return std::string(kDescribeNull);
    case Kind::boolean:
      return describe_bool(value.get_bool());
    case Kind::number:
      return number_of(value).describe();
    case Kind::string:
      return describe_string(value.get_string());
    case Kind::array:
      return std::string(kDescribeSequence);
    case Kind::object:
      return std::string(kDescribeMap);
  }
  return {};
}

bool ValueSource::fail(std::string message) {
  if (failed_) return false;
  failed_ = true;
  error_ = std::move(message);
  return false;
}

bool ValueSource::take(const boost::json::value*& value) {
  if (failed_) return false;
  if (current_ == nullptr) return fail(std::string(kValueMissing));
  value = current_;
  current_ = nullptr;
  return true;
}

bool ValueSource::peek_kind(Kind& kind) {
  if (failed_) return false;
  if (current_ == nullptr) return fail(std::string(kValueMissing));
  kind = kind_of(*current_);
  return true;
}

bool ValueSource::read_null() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::null) return fail_invalid_type("unit");
  current_ = nullptr;
  return true;
}

bool ValueSource::read_bool(bool& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::boolean) return fail_invalid_type("a boolean");
  out = current_->get_bool();
  current_ = nullptr;
  return true;
}

bool ValueSource::read_number(Number& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::number) return fail_invalid_type("a number");
  out = number_of(*current_);
  current_ = nullptr;
  return true;
}

bool ValueSource::read_string(std::string& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::string) return fail_invalid_type("a string");
  out.assign(current_->get_string().data(), current_->get_string().size());
  current_ = nullptr;
  return true;
}

bool ValueSource::read_any(boost::json::value& out) {
  const boost::json::value* value = nullptr;
  if (!take(value)) return false;
  out = *value;
  return true;
}

bool ValueSource::skip_value() {
  const boost::json::value* value = nullptr;
  return take(value);
}

bool ValueSource::begin_array() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::array) return fail_invalid_type("a sequence");
  Frame frame;
  frame.array = &current_->get_array();
  frames_.push_back(std::move(frame));
  current_ = nullptr;
  return true;
}

bool ValueSource::next_element(bool& more) {
  if (failed_) return false;
  Frame& frame = frames_.back();
  if (frame.next >= frame.array->size()) {
    frames_.pop_back();
    more = false;
    return true;
  }
  current_ = &(*frame.array)[frame.next++];
  more = true;
  return true;
}

bool ValueSource::begin_object() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::object) return fail_invalid_type("a map");
  Frame frame;
  const auto& object = current_->get_object();
  frame.members.reserve(object.size());
  for (const auto& member : object)
    frame.members.push_back(&member);
  std::sort(frame.members.begin(), frame.members.end(), [](const auto* a, const auto* b) {
    return std::string_view(a->key()) < std::string_view(b->key());
  });
  frames_.push_back(std::move(frame));
  current_ = nullptr;
  return true;
}

bool ValueSource::next_key(std::string& key, bool& more) {
  if (failed_) return false;
  Frame& frame = frames_.back();
  if (frame.next >= frame.members.size()) {
    frames_.pop_back();
    more = false;
    return true;
  }
  const auto* member = frame.members[frame.next++];
  key.assign(member->key().data(), member->key().size());
  current_ = &member->value();
  more = true;
  return true;
}

bool ValueSource::read_enum_map_key(std::string& key) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::object || current_->get_object().size() != 1) {
    return fail(invalid_value(kDescribeMap, "map with a single key"));
  }
  bool more = false;
  return begin_object() && next_key(key, more);
}

bool ValueSource::end_enum_map() {
  std::string ignored;
  bool more = false;
  return next_key(ignored, more);
}

bool ValueSource::fail_extra_elements(std::size_t /*read*/) {
  return fail(invalid_length(frames_.back().array->size(), "fewer elements in array"));
}

bool ValueSource::fail_invalid_type(std::string_view expected) {
  if (failed_) return false;
  if (current_ == nullptr) return fail(std::string(kValueMissing));
  return fail(invalid_type(describe(*current_), expected));
}

bool ValueSource::fail_not_a_variant(std::string_view /*enum_name*/) {
  return fail_invalid_type("string or map");
}

}  // namespace zazava::json
