#pragma once

// RFC 3339 date-times in UTC, as records and answers write them.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zazava {

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2024-01-02T03:04:05Z": date, "T", the time to the second, a fraction of 3,
// 6 or 9 digits (the fewest that hold the sub-second part exactly) only when
// that part is not zero, and "Z".
std::string format_rfc3339_utc(UtcTime time);

// An RFC 3339 date-time ("2024-01-02T03:04:05.25+02:00", "...Z"), converted
// to UTC; none when the text is not one. Digits of the fraction beyond the
// ninth are dropped.
std::optional<UtcTime> parse_rfc3339(std::string_view text);

}  // namespace zazava
