#pragma once

#include <cstdint>
#include <string>

namespace zazava::json {

// A JSON number as read: a non-negative integer, a negative integer, or a
// number with a fraction or exponent (or one too large for 64 bits).
struct Number {
  enum class Kind { unsigned_integer, negative_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  static Number from_unsigned(std::uint64_t value) { return {Kind::unsigned_integer, value, 0, 0}; }
  static Number from_signed(std::int64_t value) {
    if (value >= 0) return from_unsigned(static_cast<std::uint64_t>(value));
    return {Kind::negative_integer, 0, value, 0};
  }
  static Number from_double(double value) { return {Kind::floating, 0, 0, value}; }

  // "integer `5`" / "floating point `1.5`", for error messages.
  std::string describe() const;
  double as_double() const;
};

}  // namespace zazava::json
