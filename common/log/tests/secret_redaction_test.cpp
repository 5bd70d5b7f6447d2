#include "common/log/secret_redaction.h"

#include <gtest/gtest.h>

namespace zazava::log {
namespace {

struct Case {
  std::string_view text;
  std::string_view expected;
};

TEST(BearerTokens, MaskedAfterEachPrefix) {
  for (const auto& c : {
           Case{"", ""},
           Case{"no prefix here", "no prefix here"},
           Case{"ends with Bearer ", "ends with Bearer [redacted]"},
           Case{"ends with Bearer", "ends with Bearer"},
           Case{"Bearer  two spaces", "Bearer [redacted] two spaces"},
           Case{R"({"h":"Bearer abc"})", R"({"h":"Bearer [redacted]"})"},
           Case{"Authorization: Bearer abc, next", "Authorization: Bearer [redacted], next"},
           Case{"Bearer a;b Bearer c'd <Bearer e>",
                "Bearer [redacted];b Bearer [redacted]'d <Bearer [redacted]>"},
           Case{"Bearer abcBearer def rest", "Bearer [redacted] def rest"},
           Case{"BeArer x bEARER y", "BeArer x bEARER y"},
           Case{"Bearer\tx", "Bearer\tx"},
           Case{"Bearer tök\u00a0after", "Bearer [redacted]\u00a0after"},
           Case{"Bearer t\u3000after", "Bearer [redacted]\u3000after"},
           Case{"Bearer a.b]}) end", "Bearer [redacted] end"},
           Case{"bearer one Bearer two BEARER three",
                "bearer [redacted] Bearer [redacted] BEARER [redacted]"},
       }) {
    EXPECT_EQ(redact_bearer_tokens(c.text), c.expected) << c.text;
  }
}

TEST(SecretKeys, NormalisedKeyContainsASecretWord) {
  for (std::string_view key :
       {"api_key", "API-Key", "apiKey", "x-api-key", "access_token", "client_secret",
        "proxyAuthorization", "max_tokens", "total_tokens", "Password", "credentials"}) {
    EXPECT_TRUE(is_secret_key(key)) << key;
  }
  for (std::string_view key : {"author", "pass", "model", "\u00e9\u00e8", ""}) {
    EXPECT_FALSE(is_secret_key(key)) << key;
  }
}

TEST(LogText, JsonIsCleanedByKeyAndOtherTextByPrefix) {
  for (const auto& c : {
           Case{"", ""},
           Case{"   ", "   "},
           Case{R"({"Authorization":"Bearer abc","b":1})",
                R"({"Authorization":"[redacted]","b":1})"},
           Case{R"({"x-api-key":42})", R"({"x-api-key":"[redacted]"})"},
           Case{R"({"usage":{"total_tokens":18,"model":"m"}})",
                R"({"usage":{"model":"m","total_tokens":"[redacted]"}})"},
           Case{R"({"m":"Bearer tok, rest"})", R"({"m":"Bearer [redacted], rest"})"},
           Case{R"([{"a":1},{"inner":{"password":"p","keep":true}}])",
                R"([{"a":1},{"inner":{"keep":true,"password":"[redacted]"}}])"},
           Case{R"({"credentials":null,"author":"x"})",
                R"({"author":"x","credentials":"[redacted]"})"},
           Case{R"("Bearer abc")", R"("Bearer [redacted]")"},
           Case{" 42 \n", "42"},
           Case{"\ttrue", "true"},
           Case{R"(HTTP 401: {"api_key":"k","m":"Bearer t"})",
                R"(HTTP 401: {"api_key":"k","m":"Bearer [redacted]"})"},
           Case{R"({"api_key":"k"} trailing)", R"({"api_key":"k"} trailing)"},
           Case{"{\"api_key\":\"k\"}\u00a0", "{\"api_key\":\"k\"}\u00a0"},
           Case{R"({"\u00e9":"v"})", "{\"\u00e9\":\"v\"}"},
           Case{R"({"b":1.5,"a":[2]})", R"({"a":[2],"b":1.5})"},
       }) {
    EXPECT_EQ(redact_log_text(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace zazava::log
