#pragma once

// The debug form of error values for detailed log lines: records as
// `Name { field: value, ... }`, texts in double quotes with \" \\ and control
// characters escaped, optional values as Some(value) or None, lists as
// ["a", "b"].

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm {

void append_debug(std::string& out, std::string_view text);
void append_debug(std::string& out, std::uint64_t number);
void append_debug(std::string& out, double number);
void append_debug(std::string& out, bool value);
void append_debug(std::string& out, const std::vector<std::string>& texts);

inline void append_debug(std::string& out, const std::string& text) {
  append_debug(out, std::string_view(text));
}
template <std::unsigned_integral I>
requires(!std::same_as<I, bool> &&
         !std::same_as<I, std::uint64_t>) void append_debug(std::string& out, I number) {
  append_debug(out, static_cast<std::uint64_t>(number));
}
template <class T>
void append_debug(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  append_debug(out, *value);
  out += ')';
}

// Builds `Name { a: 1, b: "x" }` field by field.
class DebugRecord {
 public:
  explicit DebugRecord(std::string_view name) : out_(name) {}

  template <class T>
  DebugRecord& field(std::string_view name, const T& value) {
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    append_debug(out_, value);
    return *this;
  }
  std::string finish() {
    out_ += first_ ? "" : " }";
    return std::move(out_);
  }

 private:
  std::string out_;
  bool first_ = true;
};

}  // namespace zelm
