#include <gtest/gtest.h>

#include "zelm/core/errors/gateway_error.h"

namespace zelm {
namespace {

using P = ProviderError;
using G = GatewayError;

struct TextCase {
  ProviderError error;
  std::string_view display;
};

TEST(ProviderErrorTest, DisplayTextOfEveryKind) {
  const TextCase cases[] = {
      {P::Authentication{"dadeze", "bad key"}, "Authentication failed for dadeze: bad key"},
      {P::RateLimit{"dadeze", "slow down", 30, 60, 1000, 0.5},
       "Rate limit exceeded for dadeze: slow down"},
      {P::QuotaExceeded{"mistral", "spent"}, "Quota exceeded for mistral: spent"},
      {P::ModelNotFound{"anthropic", "claude-x"}, "Model 'claude-x' not found for anthropic"},
      {P::InvalidRequest{"dadeze", "no messages"}, "Invalid request for dadeze: no messages"},
      {P::Network{"dadeze", "refused"}, "Network error for dadeze: refused"},
      {P::ProviderUnavailable{"cloudflare", "down"}, "Provider cloudflare is unavailable: down"},
      {P::NotSupported{"mistral", "audio"}, "Feature 'audio' not supported by mistral"},
      {P::NotImplemented{"common", "images"}, "Feature 'images' not implemented for common"},
      {P::Configuration{"dadeze", "no key"}, "Configuration error for dadeze: no key"},
      {P::Serialization{"dadeze_like", "bad body"},
       "Serialization error for dadeze_like: bad body"},
      {P::Timeout{"dadeze", "30s"}, "Timeout for dadeze: 30s"},
      {P::ContextLengthExceeded{"dadeze", 0, 0},
       "Context length exceeded for dadeze: max 0 tokens, got 0 tokens"},
      {P::ContentFiltered{"anthropic", "violence", std::vector<std::string>{"p1"}, true},
       "Content filtered by anthropic safety systems: violence"},
      {P::ApiError{"dadeze_like", 1000, "odd"}, "API error for dadeze_like (status 1000): odd"},
      {P::TokenLimitExceeded{"dadeze", "too long"}, "Token limit exceeded for dadeze: too long"},
      {P::FeatureDisabled{"dadeze", "vision"}, "Feature disabled for dadeze: vision"},
      {P::DeploymentError{"dadeze", "gpt-dep", "gone"}, "Azure deployment error for gpt-dep: gone"},
      {P::ResponseParsing{"dadeze_like", "missing field `id`"},
       "Failed to parse dadeze_like response: missing field `id`"},
      {P::RoutingError{"router", {}, "none left"},
       "Routing error from router: tried [], final error: none left"},
      {P::RoutingError{"router", {"a", "b\"c"}, "x"},
       "Routing error from router: tried [\"a\", \"b\\\"c\"], final error: x"},
      {P::TransformationError{"adapter", "responses", "chat", "bad item"},
       "Transformation error for adapter: from responses to chat: bad item"},
      {P::Cancelled{"dadeze", "chat", std::string("client left")},
       "Operation cancelled for dadeze: chat"},
      {P::Streaming{"dadeze", "sse", std::nullopt, std::string("data:"), "hidden"},
       "Streaming error for dadeze: sse at position None"},
      {P::Streaming{"dadeze", "sse", 12, std::nullopt, "hidden"},
       "Streaming error for dadeze: sse at position Some(12)"},
      {P::Other{"dadeze", ""}, "dadeze error: "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(c.error), c.display) << debug_string(c.error);
    EXPECT_EQ(fmt::format("{}", c.error), c.display);
  }
}

TEST(ProviderErrorTest, DebugTextShowsEveryField) {
  EXPECT_EQ(debug_string(P::RateLimit{"dadeze", "a\"b\\c\n", 30, std::nullopt, 7, 2.0}),
            R"(RateLimit { provider: "dadeze", message: "a\"b\\c\n", retry_after: Some(30), )"
            R"(rpm_limit: None, tpm_limit: Some(7), current_usage: Some(2.0) })");
  EXPECT_EQ(debug_string(P::Streaming{"dadeze", "sse", 4, std::string("tail"), "cut"}),
            R"(Streaming { provider: "dadeze", stream_type: "sse", position: Some(4), )"
            R"(last_chunk: Some("tail"), message: "cut" })");
  EXPECT_EQ(debug_string(P::ContentFiltered{"x", "r", std::vector<std::string>{"a"}, false}),
            R"(ContentFiltered { provider: "x", reason: "r", policy_violations: Some(["a"]), )"
            R"(potentially_retryable: Some(false) })");
  EXPECT_EQ(debug_string(P::NotSupported{"x", "f"}),
            R"(NotSupported { provider: "x", feature: "f" })");
  EXPECT_EQ(debug_string(P::ApiError{"x", 503, "m"}),
            R"(ApiError { provider: "x", status: 503, message: "m" })");
}

TEST(GatewayErrorTest, DisplayTextOfEveryKind) {
  const std::pair<GatewayError, std::string_view> cases[] = {
      {G::Config{"bad"}, "Configuration error: bad"},
      {G::Storage{"db locked"}, "Storage error: db locked"},
      {G::HttpClient{{"connection refused"}}, "HTTP client error: connection refused"},
      {G::Serialization{"x"}, "Serialization error: x"},
      {G::Io{{std::make_error_code(std::errc::no_such_file_or_directory), ""}},
       "IO error: No such file or directory"},
      {G::Io{{std::make_error_code(std::errc::permission_denied), "cannot write /a"}},
       "IO error: cannot write /a"},
      {G::Auth{"no token"}, "Authentication error: no token"},
      {ProviderError(P::Timeout{"dadeze", "late"}), "Provider error: Timeout for dadeze: late"},
      {G::RateLimit{"too many", 1, 2, 3}, "Rate limit exceeded: too many"},
      {G::Validation{"v"}, "Validation error: v"},
      {G::Timeout{"t"}, "Timeout error: t"},
      {G::NotFound{""}, "Not found: "},
      {G::Conflict{"c"}, "Conflict: c"},
      {G::BadRequest{"b"}, "Bad request: b"},
      {G::Internal{"i"}, "Internal server error: i"},
      {G::Unavailable{"u"}, "Service unavailable: u"},
      {G::Network{"n"}, "Network error: n"},
      {G::Forbidden{"f"}, "Forbidden: f"},
      {G::NotImplemented{"ni"}, "Not implemented: ni"},
  };
  for (const auto& [error, display] : cases) {
    EXPECT_EQ(to_string(error), display);
    EXPECT_EQ(fmt::format("{}", error), display);
  }
}

TEST(GatewayErrorTest, DebugTextWrapsThePayload) {
  EXPECT_EQ(debug_string(G::NotFound{"say \"x\""}), R"(NotFound("say \"x\""))");
  EXPECT_EQ(
      debug_string(G::RateLimit{"m", 5, std::nullopt, 9}),
      R"(RateLimit { message: "m", retry_after: Some(5), rpm_limit: None, tpm_limit: Some(9) })");
  EXPECT_EQ(debug_string(GatewayError(ProviderError(P::Other{"p", "m"}))),
            R"(Provider(Other { provider: "p", message: "m" }))");
  EXPECT_EQ(debug_string(G::HttpClient{{"refused"}}),
            R"(HttpClient(HttpClientError { message: "refused" }))");
}

}  // namespace
}  // namespace zelm
