#pragma once

// Small helpers over Boost.JSON values for the adapter. Every JSON value the
// adapter builds is written with its object members in ascending byte order
// of their keys, whatever order they were inserted in (sorted_json).

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zelm::target_route {

// Compact JSON with object members sorted by key at every depth.
std::string sorted_json(const boost::json::value& value);
void append_sorted_json(std::string& out, const boost::json::value& value);

// Empty after trimming Unicode white space at both ends.
bool is_blank(std::string_view text) noexcept;
std::string_view trim(std::string_view text) noexcept;

// The member's text when the object has it and it is a string.
std::optional<std::string_view> string_member(const boost::json::object& object,
                                              std::string_view key);
// The same, when `value` is an object.
std::optional<std::string_view> string_member(const boost::json::value& value,
                                              std::string_view key);
const boost::json::object* object_member(const boost::json::object& object, std::string_view key);
const boost::json::array* array_member(const boost::json::object& object, std::string_view key);

// 32 lowercase hexadecimal digits of a fresh random version-4 UUID, drawn
// from the operating system's random source.
std::string new_uuid_hex();

// Whole seconds since the Unix epoch (0 before it).
std::int64_t unix_seconds_now();

}  // namespace zelm::target_route
