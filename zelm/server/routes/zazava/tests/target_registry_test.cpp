#include "zelm/server/routes/zazava/tests/registry_fixture.h"

#include "common/net/http_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <fstream>
#include <sstream>
#include <thread>

namespace zelm::target_route::testing {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class AdminGuardTest : public RegistryFixture {};
class TargetRegistrationTest : public RegistryFixture {};
class TargetDeletionTest : public RegistryFixture {};
class TargetValidationTest : public RegistryFixture {};
class AdminRoutesTest : public RegistryFixture {};

struct AdminRoute {
  verb method;
  const char* path;
};

const std::vector<AdminRoute> kAdminRoutes = {{verb::get, "/zazava/admin/health"},
                                              {verb::get, "/zazava/admin/request-logs"},
                                              {verb::post, "/zazava/admin/shutdown"},
                                              {verb::post, "/zazava/admin/targets"},
                                              {verb::post, "/zazava/admin/targets/validate"},
                                              {verb::delete_, "/zazava/admin/targets/t1"}};

TEST_F(AdminGuardTest, EveryAdminRouteRefusesAMissingOrWrongTokenBeforeReadingTheBody) {
  const std::vector<std::optional<std::string>> refused = {
      std::nullopt,
      "bearer admin-token-7f3a",          // the scheme's capitalisation counts
      "Bearer ",                          // no token
      "Bearer admin-token-7f3b",          // one byte off
      "Bearer admin-token-7f3",           // a prefix
      "Bearer admin-token-7f3a\xC3\xA9",  // not visible ASCII
      "Basic YWRtaW46YWRtaW4=",
  };
  for (const auto& route : kAdminRoutes) {
    for (const auto& authorization : refused) {
      std::vector<std::pair<std::string, std::string>> headers;
      if (authorization) headers.emplace_back("Authorization", *authorization);
      // A body that is not even JSON: the guard answers first.
      const auto answer = call(route.method, route.path, headers, "{not json");
      EXPECT_EQ(answer.status, 401u) << route.path << " " << authorization.value_or("(none)");
      EXPECT_EQ(answer.body,
                R"({"error":{"message":"invalid Zazava admin token","type":"authentication_error",)"
                R"("param":null,"code":"authentication_error"}})")
          << route.path;
    }
  }
  EXPECT_EQ(state_->targets.size(), 0u);
}

TEST_F(AdminGuardTest, BlanksAroundTheTokenPassAndOnlyTheFirstHeaderCounts) {
  EXPECT_EQ(
      call(verb::get, "/zazava/admin/health", {{"Authorization", "Bearer   admin-token-7f3a \t"}})
          .status,
      200u);
  EXPECT_EQ(call(verb::get, "/zazava/admin/health",
                 {{"Authorization", "Bearer wrong"}, {"Authorization", "Bearer admin-token-7f3a"}})
                .status,
            401u);
  EXPECT_EQ(call(verb::get, "/zazava/admin/health",
                 {{"Authorization", "Bearer admin-token-7f3a"}, {"Authorization", "Bearer wrong"}})
                .status,
            200u);
}

TEST_F(AdminGuardTest, ASidecarWithoutAnAdminTokenRefusesEveryAdminRoute) {
  build(std::nullopt);
  for (const auto& route : kAdminRoutes) {
    const auto answer = call(route.method, route.path, {kAdmin}, target_json());
    EXPECT_EQ(answer.status, 401u) << route.path;
    EXPECT_EQ(answer.error_message(), "Zazava admin token is not configured") << route.path;
  }
}

struct RegistrationCase {
  const char* name;
  std::string body;
  unsigned status;
  std::string message;  // the error message, or the start of a plain-text answer
  std::string code = "invalid_request";
};

TEST_F(TargetRegistrationTest, BodiesAreReadThenCheckedInOrder) {
  const std::vector<RegistrationCase> cases = {
      {"missing field", R"({"bearerToken":"b"})", 400,
       "Json deserialize error: missing field `targetId`"},
      {"repeated key", R"({"targetId":"a","targetId":"b"})", 400,
       "Json deserialize error: duplicate field `targetId`"},
      {"enumeration case", target_json({{"capability", "Multimodal"}}), 400,
       "Json deserialize error: unknown variant `Multimodal`"},
      {"negative context window",
       target_json({{"modelCapabilities", json::object{{"m1", {{"contextWindow", -1}}}}}}), 400,
       "Json deserialize error: invalid value"},
      {"null models", target_json({{"models", nullptr}}), 400,
       "Json deserialize error: invalid type"},
      {"blank id", target_json({{"targetId", " \u3000"}}), 400, "targetId must not be empty"},
      {"blank token", target_json({{"bearerToken", ""}}), 400, "bearerToken must not be empty"},
      {"blank provider", target_json({{"providerType", " "}}), 400,
       "providerType must not be empty"},
      {"blank base URL", target_json({{"baseUrl", "\t"}}), 400, "baseUrl must not be empty"},
      {"wire API case", target_json({{"wireApi", "Chat/Completions"}}), 400,
       "Zazava target wireApi must be chat/completions in this adapter version"},
      {"no credential", target_json({{"-apiKey", nullptr}}), 400,
       "apiKey or upstreamBearerToken must not be empty"},
      {"blank upstream token hides the key", target_json({{"upstreamBearerToken", ""}}), 400,
       "apiKey or upstreamBearerToken must not be empty"},
      {"no text for the target", target_json({{"inputModalities", json::array{"image"}}}), 400,
       "inputModalities must include text when provided"},
      {"empty modalities", target_json({{"inputModalities", json::array{}}}), 400,
       "inputModalities must include text when provided"},
      {"no text for a model",
       target_json({{"modelCapabilities", json::object{{"m1", {{"inputModalities", {"audio"}}}}}}}),
       400, "modelCapabilities inputModalities must include text when provided"},
      {"first failure only", target_json({{"targetId", ""}, {"bearerToken", ""}}), 400,
       "targetId must not be empty"},
      {"five positions default the rest",
       R"(["t1","b",null,"deepseek","https://api.supplier.example"])", 400,
       "apiKey or upstreamBearerToken must not be empty"},
      {"private address", target_json({{"baseUrl", "http://10.0.0.7/v1"}}), 400,
       "Zazava target baseUrl URL host '10.0.0.7' is a private/internal IP address (SSRF "
       "protection)",
       "unsafe_base_url"},
      {"name of a private address", target_json({{"baseUrl", "https://intranet.example/v1"}}), 400,
       "Zazava target baseUrl URL host 'intranet.example' resolves to a private/internal IP "
       "address (SSRF protection)",
       "unsafe_base_url"},
      {"loopback", target_json({{"baseUrl", "http://localhost:8080/v1"}}), 400,
       "Zazava target baseUrl URL host 'localhost' is blocked for security reasons (SSRF "
       "protection)",
       "unsafe_base_url"},
      {"blanks around the wire API", target_json({{"wireApi", " chat/completions "}}), 200, ""},
      {"no credential needed", target_json({{"-apiKey", nullptr}, {"requiresDadeZeAuth", false}}),
       200, ""},
      {"nine positions",
       R"(["t2","b",null,"deepseek","https://api.supplier.example","chat/completions",null,null,false])",
       200, ""},
  };
  for (const auto& c : cases) {
    const auto answer = register_target(c.body);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    if (c.status == 200) continue;
    if (answer.content_type == "application/json") {
      EXPECT_EQ(answer.error_message(), c.message) << c.name;
      EXPECT_EQ(answer.error_code(), c.code) << c.name;
    } else {
      EXPECT_TRUE(answer.body.starts_with(c.message)) << c.name << ": " << answer.body;
    }
  }
  // Only the three accepted bodies registered anything (two share an id).
  EXPECT_EQ(state_->targets.size(), 2u);
  EXPECT_EQ(call(verb::post, "/zazava/admin/targets", {kAdmin}).body, "Content type error");
}

TEST_F(TargetRegistrationTest, TheAnswerEchoesCapabilitiesButNeverSecrets) {
  const auto answer = register_target(target_json(
      {{"targetId", " t1 "},
       {"upstreamBearerToken", "sk-secret-upstream"},
       {"capability", json::object{{"multimodal", nullptr}}},
       {"inputModalities", json::array{"image", "text", "image"}},
       {"models", json::array{"m1", "m1", "m2"}},
       {"modelCapabilities",
        json::object{{"m1", {{"input_modalities", {"text"}}, {"context_window", 128000}}},
                     {"m2", json::object{}}}},
       {"unknownKey", 1}}));
  ASSERT_EQ(answer.status, 200u) << answer.body;
  EXPECT_EQ(answer.content_type, "application/json");
  EXPECT_EQ(answer.body,
            R"({"targetId":" t1 ","capability":"multimodal","inputModalities":["text","image"],)"
            R"("modelCapabilities":{"m1":{"inputModalities":["text"],"contextWindow":128000},)"
            R"("m2":{"inputModalities":[]}},"models":["m1","m1","m2"]})");
  // Stored exactly as received, under the untrimmed id.
  const auto stored = state_->targets.get(" t1 ");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->upstream_bearer_token, "sk-secret-upstream");
  EXPECT_FALSE(state_->targets.contains("t1"));

  const auto plain = register_target(target_json({{"inputModalities", nullptr}}));
  EXPECT_EQ(plain.body,
            R"({"targetId":"t1","capability":"text_only","modelCapabilities":{},"models":["m1"]})");
}

TEST_F(TargetRegistrationTest, ASecondRegistrationReplacesTheWholeRecord) {
  ASSERT_EQ(register_target(
                target_json({{"modelCapabilities", json::object{{"m1", {{"contextWindow", 8192}}}}},
                             {"model", "m1"}}))
                .status,
            200u);
  ASSERT_EQ(register_target(target_json({{"models", json::array{"m2"}}})).status, 200u);
  const auto stored = state_->targets.get("t1");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->model_capabilities.empty());
  EXPECT_FALSE(stored->model);
  EXPECT_EQ(stored->models, std::vector<std::string>{"m2"});
  ASSERT_EQ(register_target(target_json({{"targetId", "T1"}})).status, 200u);
  EXPECT_EQ(state_->targets.size(), 2u);
}

TEST_F(TargetRegistrationTest, TheNumberOfTargetsIsBoundedButReplacingStaysPossible) {
  build(std::string(kAdminToken), 2);
  EXPECT_EQ(register_target(target_json({{"targetId", "a"}})).status, 200u);
  EXPECT_EQ(register_target(target_json({{"targetId", "b"}})).status, 200u);
  const auto refused = register_target(target_json({{"targetId", "c"}}));
  EXPECT_EQ(refused.status, 400u);
  EXPECT_EQ(refused.error_code(), "too_many_targets");
  EXPECT_EQ(register_target(target_json({{"targetId", "b"}, {"models", json::array{}}})).status,
            200u);
  EXPECT_EQ(call(verb::delete_, "/zazava/admin/targets/a").status, 200u);
  EXPECT_EQ(register_target(target_json({{"targetId", "c"}})).status, 200u);
}

TEST_F(TargetRegistrationTest, HostsNamedAsPrivateSuppliersPassTheAddressCheck) {
  build(std::string(kAdminToken), 1024, {"127.0.0.1", "::1"});
  EXPECT_EQ(register_target(target_json({{"baseUrl", "http://127.0.0.1:11434/v1"}})).status, 200u);
  EXPECT_EQ(register_target(target_json({{"baseUrl", "http://[::1]:8080"}})).status, 200u);
  EXPECT_EQ(register_target(target_json({{"baseUrl", "http://127.0.0.2/v1"}})).error_code(),
            "unsafe_base_url");
}

TEST_F(TargetDeletionTest, DeletesOnceAndTakesOnlyThatTargetsReasoningAlong) {
  ASSERT_EQ(register_target(target_json({{"targetId", "t1"}})).status, 200u);
  ASSERT_EQ(register_target(target_json({{"targetId", "t2"}})).status, 200u);

  // An id that is not registered changes nothing and writes no file.
  auto answer = call(verb::delete_, "/zazava/admin/targets/t1%20");
  EXPECT_EQ(answer.body, R"({"targetId":"t1 ","deleted":false})");
  EXPECT_FALSE(std::filesystem::exists(cache_path()));
  EXPECT_EQ(call(verb::delete_, "/zazava/admin/targets/T1").body,
            R"({"targetId":"T1","deleted":false})");

  state_->reasoning_cache.record("t1", {{"call_a", "thinking a"}, {"call_b", "thinking b"}});
  state_->reasoning_cache.record("t2", {{"call_a", "other target"}});
  answer = call(verb::delete_, "/zazava/admin/targets/t1");
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.content_type, "application/json");
  EXPECT_EQ(answer.body, R"({"targetId":"t1","deleted":true})");
  EXPECT_FALSE(state_->targets.contains("t1"));
  EXPECT_EQ(state_->reasoning_cache.size(), 1u);
  const auto file = read_text(cache_path());
  EXPECT_EQ(std::filesystem::status(cache_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(file.find("thinking"), std::string::npos);
  EXPECT_NE(file.find("other target"), std::string::npos);
  EXPECT_EQ(call(verb::delete_, "/zazava/admin/targets/t1").body,
            R"({"targetId":"t1","deleted":false})");

  // A target without replay entries still has the file rewritten.
  std::filesystem::remove(cache_path());
  ASSERT_EQ(register_target(target_json({{"targetId", "t3"}})).status, 200u);
  EXPECT_EQ(call(verb::delete_, "/zazava/admin/targets/t3").status, 200u);
  EXPECT_TRUE(std::filesystem::exists(cache_path()));
  EXPECT_EQ(state_->reasoning_cache.size(), 1u);
}

std::string validation_body(const std::string& target, const std::string& request) {
  return R"({"target":)" + target + R"(,"request":)" + request + "}";
}

const std::string kSampleRequest =
    R"({"model":"m1","instructions":"Be brief.","input":"hello","stream":true,)"
    R"("tools":[{"type":"function","name":"exec_command","parameters":{"type":"object"}}]})";

TEST_F(TargetValidationTest, ChecksTheTargetThenConvertsTheSampleRequest) {
  struct Case {
    const char* name;
    std::string body;
    unsigned status;
    std::string code;
    std::string message;  // a part of the message
  };
  const std::vector<Case> cases = {
      {"empty object", "{}", 400, "invalid_request", "target must be provided"},
      {"array", "[1,2]", 400, "invalid_request", "target must be provided"},
      {"null target", R"({"target":null})", 400, "invalid_target_json",
       "invalid Zazava target JSON: invalid type: null, expected struct ZazavaTarget"},
      {"target check before request", R"({"target":)" + target_json({{"baseUrl", ""}}) + "}", 400,
       "invalid_request", "baseUrl must not be empty"},
      {"unsafe address",
       validation_body(target_json({{"baseUrl", "http://169.254.169.254/v1"}}), kSampleRequest),
       400, "unsafe_base_url", "(SSRF protection)"},
      {"no request", R"({"target":)" + target_json() + "}", 400, "invalid_request",
       "request must be provided"},
      {"null request", validation_body(target_json(), "null"), 400, "invalid_request_json",
       "invalid Responses request JSON"},
      {"blank model", validation_body(target_json(), R"({"model":"  ","input":"x"})"), 400,
       "invalid_request", "model must not be empty"},
      {"unsupported tool",
       validation_body(target_json(),
                       R"({"model":"m1","input":"x","tools":[{"type":"web_search"}]})"),
       400, "unsupported_tool", "web_search"},
  };
  for (const auto& c : cases) {
    const auto answer = call(verb::post, "/zazava/admin/targets/validate", {kAdmin}, c.body);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    EXPECT_EQ(answer.error_code(), c.code) << c.name;
    EXPECT_NE(answer.error_message().find(c.message), std::string::npos)
        << c.name << ": " << answer.body;
  }
  EXPECT_EQ(call(verb::post, "/zazava/admin/targets/validate", {kAdmin}, "{oops").status, 400u);
  EXPECT_EQ(state_->targets.size(), 0u);
}

TEST_F(TargetValidationTest, AnswersASummaryOfTheConvertedRequestAndRegistersNothing) {
  // The later of two equal keys counts here: the body is one JSON value.
  const auto target = R"({"targetId":" t1 ","targetId":" t9 ",)" + target_json().substr(1);
  const auto answer = call(verb::post, "/zazava/admin/targets/validate", {kAdmin},
                           validation_body(target, kSampleRequest));
  ASSERT_EQ(answer.status, 200u) << answer.body;
  EXPECT_EQ(answer.content_type, "application/json");
  // The instructions became a system message beside the user's.
  EXPECT_EQ(answer.body,
            R"({"messages":2,"model":"m1","status":"ok","stream":true,"targetId":"t1","tools":1})");
  EXPECT_EQ(state_->targets.size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(log_path()));
}

TEST_F(AdminRoutesTest, HealthCountsTargets) {
  EXPECT_EQ(call(verb::get, "/zazava/admin/health").body,
            R"({"status":"ok","targets":0,"admin_token_configured":true})");
  ASSERT_EQ(register_target(target_json()).status, 200u);
  const auto answer = call(verb::get, "/zazava/admin/health");
  EXPECT_EQ(answer.content_type, "application/json");
  EXPECT_EQ(answer.body, R"({"status":"ok","targets":1,"admin_token_configured":true})");
}

TEST_F(AdminRoutesTest, RequestLogsListTheNewestWithinTheLimit) {
  EXPECT_EQ(call(verb::get, "/zazava/admin/request-logs").body, R"({"items":[],"total":0})");
  for (int i = 0; i < 600; ++i) {
    state_->request_logs.begin(
        RequestLogFields{"t1", std::nullopt, "deepseek", "m" + std::to_string(i), "m", false});
  }
  struct Case {
    std::string query;
    std::size_t items;
  };
  for (const auto& c : std::vector<Case>{{"", 100},
                                         {"?limit=0", 1},
                                         {"?limit=7", 7},
                                         {"?limit=%2B7", 7},
                                         {"?limit=1000", 500},
                                         {"?other=1&&limit=3", 3},
                                         {"?other=5", 100}}) {
    const auto answer = call(verb::get, "/zazava/admin/request-logs" + c.query);
    ASSERT_EQ(answer.status, 200u) << c.query << answer.body;
    const auto json = answer.json();
    EXPECT_EQ(json.at("items").as_array().size(), c.items) << c.query;
    EXPECT_EQ(json.at("total").to_number<std::uint64_t>(), 500u) << c.query;
  }
  // The newest first, every member present, null while in flight.
  const auto first = call(verb::get, "/zazava/admin/request-logs?limit=1").json();
  const auto& entry = first.at("items").at(0).as_object();
  EXPECT_EQ(entry.at("requestedModel").as_string(), "m599");
  EXPECT_EQ(entry.size(), 13u);
  EXPECT_TRUE(entry.at("completedAtMs").is_null());
  EXPECT_TRUE(entry.at("supplierId").is_null());

  // A bad limit is refused before the guard, as plain text.
  for (const std::string query : {"?limit=abc", "?limit=-1", "?limit=5&limit=6",
                                  "?limit=", "?limit=+7", "?limit=99999999999999999999"}) {
    const auto answer = call(verb::get, "/zazava/admin/request-logs" + query, {});
    EXPECT_EQ(answer.status, 400u) << query;
    EXPECT_TRUE(answer.body.starts_with("Query deserialize error: ")) << query << answer.body;
  }
}

TEST_F(AdminRoutesTest, ShutdownStopsTheServerAfterAnsweringOrSaysWhyNot) {
  auto answer = call(verb::post, "/zazava/admin/shutdown");
  EXPECT_EQ(answer.status, 503u);
  EXPECT_EQ(answer.body,
            R"({"error":{"message":"Zazava sidecar server handle is not available",)"
            R"("type":"server_error","param":null,"code":"sidecar_shutdown_unavailable"}})");

  boost::asio::io_context server_io;
  auto server = std::make_unique<net::HttpServer>(server_io.get_executor(),
                                                  std::make_shared<net::Application>());
  ASSERT_TRUE(server->listen({boost::asio::ip::make_address("127.0.0.1"), 0}));
  server->start();
  stop_handle_ = server->stop_handle();
  std::atomic<bool> stopped = false;
  boost::asio::co_spawn(
      server_io,
      [](net::HttpServer& server, std::atomic<bool>& stopped) -> boost::asio::awaitable<void> {
        co_await server.wait_stopped();
        stopped = true;
      }(*server, stopped),
      boost::asio::detached);
  std::thread runner([&] { server_io.run(); });
  answer = call(verb::post, "/zazava/admin/shutdown");
  EXPECT_EQ(answer.status, 202u);
  EXPECT_EQ(answer.body, R"({"status":"stopping"})");
  runner.join();  // the server's loop ends once it has stopped
  EXPECT_TRUE(stopped.load());
}

}  // namespace
}  // namespace zelm::target_route::testing
