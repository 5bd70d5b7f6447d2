#include "zelm/config/cached_api_key.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>

namespace zelm::config {
namespace {

using namespace std::chrono;

ApiKey sample_key() {
  ApiKey key;
  key.metadata.id = *parse_uuid("0f8e6b1c-2d3a-4b5c-8d7e-9f0a1b2c3d4e");
  key.metadata.created_at = zazava::UtcTime{sys_days{year{2024} / 5 / 6}} + hours{7};
  key.metadata.updated_at = key.metadata.created_at + milliseconds{250};
  key.metadata.version = 3;
  key.metadata.extra = {{"origin", "console"}};
  key.name = "ci";
  key.key_hash = "ab12";
  key.key_prefix = "gw-ab";
  key.team_id = *parse_uuid("11111111222233334444555555555555");
  key.permissions = {"chat", "embeddings"};
  key.rate_limits = RateLimits{60, std::nullopt, 1000, std::nullopt, 4};
  key.is_active = true;
  key.last_used_at = key.metadata.created_at + seconds{90};
  key.usage_stats = {12, 3400, 0.5, 2, 100, 0.25, key.metadata.created_at};
  return key;
}

// The written form with one member replaced (or dropped when `value` is
// empty), for the cases below.
std::string with_member(const std::string& name, const std::string& value) {
  auto object = boost::json::parse(write_cached_api_key(sample_key())).as_object();
  if (value.empty()) {
    object.erase(name);
  } else {
    object[name] = boost::json::parse(value);
  }
  return boost::json::serialize(object);
}

TEST(CachedApiKeyTest, TheWrittenFormReadsBackInAnyMemberOrder) {
  const ApiKey key = sample_key();
  const std::string text = write_cached_api_key(key);
  EXPECT_TRUE(text.starts_with(
      R"({"id":"0f8e6b1c-2d3a-4b5c-8d7e-9f0a1b2c3d4e","created_at":"2024-05-06T07:00:00Z",)"
      R"("updated_at":"2024-05-06T07:00:00.250Z","version":3,"extra":{"origin":"console"},)"
      R"("name":"ci",)"))
      << text;
  EXPECT_NE(text.find(R"("user_id":null,"team_id":"11111111-2222-3333-4444-555555555555")"),
            std::string::npos);
  EXPECT_NE(
      text.find(R"("rate_limits":{"rpm":60,"tpm":null,"rpd":1000,"tpd":null,"concurrent":4})"),
      std::string::npos);
  EXPECT_EQ(read_cached_api_key(text), key);

  auto reversed = boost::json::object();
  const auto object = boost::json::parse(text).as_object();
  for (auto it = object.end(); it != object.begin();) {
    --it;
    reversed[it->key()] = it->value();
  }
  EXPECT_EQ(read_cached_api_key("  \n" + boost::json::serialize(reversed) + "\t "), key);
}

TEST(CachedApiKeyTest, AcceptedForms) {
  const ApiKey base = sample_key();
  struct Case {
    const char* member;
    const char* value;  // JSON; empty drops the member
    void (*expect)(const ApiKey&);
  };
  const Case cases[] = {
      {"owner", R"({"x":1})", [](const ApiKey& k) { EXPECT_EQ(k.name, "ci"); }},
      {"extra", "", [](const ApiKey& k) { EXPECT_TRUE(k.metadata.extra.empty()); }},
      {"user_id", "", [](const ApiKey& k) { EXPECT_FALSE(k.user_id); }},
      {"user_id", "null", [](const ApiKey& k) { EXPECT_FALSE(k.user_id); }},
      {"user_id", R"("0F8E6B1C2D3A4B5C8D7E9F0A1B2C3D4E")",
       [](const ApiKey& k) {
         EXPECT_EQ(k.user_id, *parse_uuid("0f8e6b1c-2d3a-4b5c-8d7e-9f0a1b2c3d4e"));
       }},
      {"user_id", R"("{0f8e6b1c-2d3a-4b5c-8d7e-9f0a1b2c3d4e}")",
       [](const ApiKey& k) { EXPECT_TRUE(k.user_id); }},
      {"user_id", R"("urn:uuid:0f8e6b1c-2d3a-4b5c-8d7e-9f0a1b2c3d4e")",
       [](const ApiKey& k) { EXPECT_TRUE(k.user_id); }},
      {"rate_limits", "{}", [](const ApiKey& k) { EXPECT_EQ(k.rate_limits, RateLimits{}); }},
      {"rate_limits", "[1,2,3,4,5]",
       [](const ApiKey& k) {
         EXPECT_EQ(k.rate_limits, (RateLimits{1, 2, 3, 4, 5}));
       }},
      {"rate_limits", R"({"rpm":4294967295})",
       [](const ApiKey& k) { EXPECT_EQ(k.rate_limits->rpm, 4294967295u); }},
      {"usage_stats", R"([1,2,0.5,3,4,1,"2024-01-01T00:00:00Z"])",
       [](const ApiKey& k) { EXPECT_EQ(k.usage_stats.requests_today, 3u); }},
      {"version", "-1", [](const ApiKey& k) { EXPECT_EQ(k.metadata.version, -1); }},
      {"created_at", R"("2024-05-06T09:00:00+02:00")",
       [](const ApiKey& k) { EXPECT_EQ(k.metadata.created_at, sample_key().metadata.created_at); }},
  };
  for (const auto& c : cases) {
    const auto key = read_cached_api_key(with_member(c.member, c.value));
    ASSERT_TRUE(key) << c.member << " " << c.value << ": " << key.error();
    c.expect(*key);
  }
  // Two members of nobody's are both ignored.
  auto text = with_member("owner", "1");
  text.insert(text.size() - 1, R"(,"owner":2)");
  EXPECT_EQ(read_cached_api_key(text), base);
}

TEST(CachedApiKeyTest, RefusedForms) {
  struct Case {
    std::string text;
    const char* error_start;
  };
  const std::string written = write_cached_api_key(sample_key());
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = written;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  auto twice = [&](const char* member, const char* value) {
    std::string text = written;
    text.insert(text.size() - 1, std::string(",\"") + member + "\":" + value);
    return text;
  };
  const Case cases[] = {
      {with_member("extra", "null"), "invalid type: null, expected a map"},
      {with_member("rate_limits", "[1,2]"),
       "invalid length 2, expected struct RateLimits with 5 elements"},
      {with_member("rate_limits", "[1,2,3,4,5,6]"), ""},
      {with_member("rate_limits", "true"),
       "invalid type: boolean `true`, expected struct RateLimits"},
      {with_member("rate_limits", R"({"rpm":4294967296})"), "invalid value: integer `4294967296`"},
      {with_member("rate_limits", R"({"rpm":-1})"), "invalid value: integer `-1`"},
      {with_member("rate_limits", R"({"rpm":1.5})"), "invalid type: floating point `1.5`"},
      {replaced(R"("rate_limits":{"rpm":60)", R"("rate_limits":{"rpm":60,"rpm":2)"),
       "duplicate field `rpm`"},
      {with_member("usage_stats",
                   R"({"total_requests":1,"total_tokens":2,"total_cost":0,"requests_today":3,)"
                   R"("tokens_today":4,"cost_today":0})"),
       "missing field `last_reset`"},
      {with_member("usage_stats", "[1,2]"),
       "invalid length 2, expected struct UsageStats with 7 elements"},
      {with_member("usage_stats", R"("x")"),
       "invalid type: string \"x\", expected struct UsageStats"},
      {with_member("version", "1.0"), "invalid type: floating point `1.0`, expected i64"},
      {with_member("version", "9223372036854775808"),
       "invalid value: integer `9223372036854775808`"},
      {with_member("user_id", "5"), "invalid type: integer `5`, expected a formatted UUID string"},
      {with_member("user_id", R"("not-a-uuid")"), "UUID parsing failed: "},
      {with_member("name", "null"), "invalid type: null, expected a string"},
      {with_member("permissions", "null"), "invalid type: null, expected a sequence"},
      {with_member("created_at", R"("yesterday")"), "input is not an RFC 3339"},
      {with_member("created_at", "7"),
       "invalid type: integer `7`, expected an RFC 3339 formatted date and time string"},
      {with_member("name", ""), "missing field `name`"},
      {with_member("id", ""), "missing field `id`"},
      {twice("id", R"("0f8e6b1c-2d3a-4b5c-8d7e-9f0a1b2c3d4e")"), "duplicate field `id`"},
      {twice("name", R"("x")"), "duplicate field `name`"},
      {"[]", "invalid type: sequence, expected struct ApiKey"},
      {written + " {}", "trailing characters"},
      {R"({"id":5})", "missing field `name`"},  // key members are looked at first
  };
  for (const auto& c : cases) {
    const auto key = read_cached_api_key(c.text);
    ASSERT_FALSE(key) << c.text;
    EXPECT_TRUE(key.error().starts_with(c.error_start)) << c.text << "\n" << key.error();
    EXPECT_NE(key.error().find(" at line "), std::string::npos) << key.error();
  }
}

TEST(CachedApiKeyTest, NonFiniteCostsAreWrittenAsNullAndDoNotReadBack) {
  ApiKey key = sample_key();
  key.usage_stats.total_cost = std::nan("");
  const auto text = write_cached_api_key(key);
  EXPECT_NE(text.find(R"("total_cost":null)"), std::string::npos);
  EXPECT_FALSE(read_cached_api_key(text));
}

TEST(CachedApiKeyTest, NestingDeeperThanTheLimitFails) {
  // The outer object is the first level: 127 arrays inside it make 128.
  const auto with_owner_depth = [](int arrays) {
    std::string text = write_cached_api_key(sample_key());
    text.insert(text.size() - 1,
                ",\"owner\":" + std::string(arrays, '[') + std::string(arrays, ']'));
    return text;
  };
  EXPECT_FALSE(read_cached_api_key(with_owner_depth(127)));
  EXPECT_TRUE(read_cached_api_key(with_owner_depth(126)));
}

}  // namespace
}  // namespace zelm::config
