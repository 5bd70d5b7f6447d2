#include "zelm/server/routes/zazava/redaction.h"

#include "zelm/server/routes/zazava/upstream_error.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

TEST(Redaction, PlainTextAndJson) {
  struct Case {
    std::string_view text, expected;
  };
  for (
      const auto& c : {
          Case{"Authorization: Bearer abc.def\nnext", "Authorization: Bearer [redacted]\nnext"},
          Case{"Bearer tok,rest <Bearer x>", "Bearer [redacted],rest <Bearer [redacted]>"},
          Case{"ends with Bearer ", "ends with Bearer [redacted]"},
          Case{"bearer a BEARER b BeArEr c Bearer",
               "bearer [redacted] BEARER [redacted] BeArEr c Bearer"},
          Case{
              R"({"api_key":"k","X-Api-Key":"k","accessToken":"t","client_secret":{"a":1},"max_tokens":5,"n":404})",
              R"({"X-Api-Key":"[redacted]","accessToken":"[redacted]","api_key":"[redacted]","client_secret":"[redacted]","max_tokens":"[redacted]","n":404})"},
          Case{
              R"({"headers":{"Authorization":"x","Accept":"y"},"msg":"Bearer abc"})",
              R"({"headers":{"Accept":"y","Authorization":"[redacted]"},"msg":"Bearer [redacted]"})"},
          Case{"{ \"b\" : 1,\n \"a\" : [ 2 ] }", R"({"a":[2],"b":1})"},
          Case{"404", "404"},
          Case{"   ", "   "},
          Case{R"(failed: {"api_key":"k"} Bearer z)",
               R"(failed: {"api_key":"k"} Bearer [redacted])"},
      }) {
    EXPECT_EQ(redact_secrets(c.text), c.expected) << c.text;
  }
}

TEST(UpstreamErrors, MappedByStatus) {
  struct Case {
    std::string_view provider;
    std::uint16_t status;
    std::string_view body, display;
  };
  for (const auto& c : {
           Case{"openai", 401, R"({"error":{"message":"key sk-x revoked"}})",
                "Authentication error: openai authentication failed"},
           Case{"openai", 500, R"({"error":{"message":"down"}})",
                "Service unavailable: openai upstream error: down"},
           Case{"openai", 404, R"({"error":{"message":"nested"},"message":"top"})",
                "Not found: openai upstream endpoint or model not found: nested"},
           Case{"  ", 422, "bad", "Network error: upstream upstream HTTP 422: bad"},
           Case{"p", 400, R"({"error":"x","message":"top"})", "Bad request: top"},
           Case{"p", 504, "", "Timeout error: "},
           Case{"p", 403, "Bearer secret-1", "Forbidden: p request forbidden: Bearer [redacted]"},
       }) {
    EXPECT_EQ(to_string(map_upstream_error(c.provider, c.status, c.body)), c.display) << c.status;
  }
}

TEST(UpstreamErrors, ChatCompletionsUrl) {
  EXPECT_EQ(chat_completions_url(" http://h/v1// "), "http://h/v1/chat/completions");
  EXPECT_EQ(chat_completions_url("http://h/v1/chat/completions/"), "http://h/v1/chat/completions");
  EXPECT_EQ(chat_completions_url("http://h/v1/Chat/Completions"),
            "http://h/v1/Chat/Completions/chat/completions");
  EXPECT_EQ(chat_completions_url(""), "/chat/completions");
}

}  // namespace
}  // namespace zelm::target_route
