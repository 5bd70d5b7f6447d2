#include "common/util/utc_time.h"

#include <gtest/gtest.h>

namespace zazava {
namespace {

using namespace std::chrono;

const UtcTime kBase = UtcTime{sys_days{year{2024} / 1 / 2}} + hours{3} + minutes{4} + seconds{5};

TEST(UtcTimeTest, WritesTheFewestFractionDigitsThatHoldTheValue) {
  EXPECT_EQ(format_rfc3339_utc(kBase), "2024-01-02T03:04:05Z");
  EXPECT_EQ(format_rfc3339_utc(kBase + milliseconds{250}), "2024-01-02T03:04:05.250Z");
  EXPECT_EQ(format_rfc3339_utc(kBase + microseconds{1}), "2024-01-02T03:04:05.000001Z");
  EXPECT_EQ(format_rfc3339_utc(kBase + nanoseconds{7}), "2024-01-02T03:04:05.000000007Z");
  EXPECT_EQ(format_rfc3339_utc(UtcTime{} - seconds{1}), "1969-12-31T23:59:59Z");
}

TEST(UtcTimeTest, ReadsOffsetsIntoUtcAndRefusesWhatIsNoDateTime) {
  struct Case {
    const char* text;
    std::optional<UtcTime> expected;
  };
  const Case cases[] = {
      {"2024-01-02T03:04:05Z", kBase},
      {"2024-01-02t03:04:05z", kBase},
      {"2024-01-02T05:04:05+02:00", kBase},
      {"2024-01-01T23:34:05-03:30", kBase},
      {"2024-01-02T03:04:05.25Z", kBase + milliseconds{250}},
      {"2024-01-02T03:04:05.1234567891Z", kBase + nanoseconds{123456789}},
      {"2024-02-29T00:00:00Z", UtcTime{sys_days{year{2024} / 2 / 29}}},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-01-02T24:00:00Z", std::nullopt},
      {"2024-01-02T03:04:05", std::nullopt},
      {"2024-01-02T03:04:05.Z", std::nullopt},
      {"2024-01-02 03:04:05Z", std::nullopt},
      {"2024-01-02T03:04:05+0200", std::nullopt},
      {"2024-01-02T03:04:05Zx", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_rfc3339(c.text), c.expected) << c.text;
  }
  const auto written = format_rfc3339_utc(kBase + microseconds{1500});
  EXPECT_EQ(parse_rfc3339(written), kBase + microseconds{1500});
}

}  // namespace
}  // namespace zazava
