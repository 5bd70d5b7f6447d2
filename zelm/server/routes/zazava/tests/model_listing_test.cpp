#include "zelm/server/routes/zazava/model_listing.h"

#include "zelm/server/routes/zazava/tests/registry_fixture.h"

#include <boost/json/serialize.hpp>

#include <functional>

namespace zelm::target_route::testing {
namespace {

namespace json = boost::json;

TEST(ModelListCandidatesTest, FollowTheShapeOfTheBaseUrl) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"https://api.x.example/v1/", {"https://api.x.example/v1/models"}},
      {" https://api.x.example/V1/Chat/Completions/ ", {"https://api.x.example/V1/models"}},
      {"https://api.x.example",
       {"https://api.x.example/v1/models", "https://api.x.example/models"}},
      {"https://api.x.example/api/chat/completions//",
       {"https://api.x.example/api/v1/models", "https://api.x.example/api/models"}},
      {"/chat/completions", {"/v1/models", "/models"}},
      {" // ", {}},
  };
  for (const auto& [base, candidates] : cases) {
    EXPECT_EQ(model_list_candidates(base), candidates) << base;
  }
}

TEST(ModelIdsTest, ReadsIdsOfStringsAndObjectsOnceEach) {
  const auto ids_of = [](std::string_view text) {
    std::vector<std::string> ids;
    for (const auto& entry : read_model_ids(json::parse(text), 0))
      ids.push_back(entry.id);
    return ids;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(ids_of(R"({"data":[{"id":" A "},{"id":"a"},{"name":"b"},{"id":5,"name":"c"},"",7]})"),
            (Ids{"A", "b"}));
  EXPECT_EQ(ids_of(R"({"models":["m1"," m2 ","M1"]})"), (Ids{"m1", "m2"}));
  EXPECT_EQ(ids_of(R"({"data":{"id":"x"},"models":["m"]})"), Ids{"m"});
  EXPECT_EQ(ids_of(R"({"data":[]})"), Ids{});
  EXPECT_EQ(ids_of(R"({})"), Ids{});
  EXPECT_EQ(ids_of(R"(["m1"])"), Ids{});
}

TEST(ModelIdsTest, TakeTheFirstAcceptedContextWindow) {
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
      {R"({"context_window":0,"contextWindow":8192})", std::nullopt},
      {R"({"context_length":"+32768"})", 32768},
      {R"({"context_length":"-1","contextLength":"32k","max_context_length":32768.0,)"
       R"("maxTotalTokens":" 4096 "})",
       4096},
      {R"({"max_model_len":-5,"maxModelLen":"+","context_size":"18446744073709551616",)"
       R"("max_total_tokens":18446744073709551615})",
       18446744073709551615ull},
      {R"({"contextWindow":true})", std::nullopt},
  };
  for (const auto& [text, window] : cases) {
    EXPECT_EQ(model_context_window(json::parse(text).as_object()), window) << text;
  }
}

class TargetModelsTest : public RegistryFixture {
 protected:
  // A target of the fake supplier, stored as registration would store it.
  ZazavaTarget fake_target(const std::string& base_url) {
    ZazavaTarget target;
    target.target_id = "t1";
    target.bearer_token = "target-token";
    target.provider_type = "deepseek";
    target.base_url = base_url;
    target.api_key = "sk-upstream";
    target.models = {"m1", "m2", "m1"};
    target.capability = TargetCapability::multimodal;
    target.model_capabilities["m2"] =
        ZazavaModelCapability{{InputModality::text, InputModality::audio}, 65536};
    return target;
  }

  Answer list_models(const ZazavaTarget& target) {
    state_->targets.insert_or_assign(target.target_id, target);
    return call(verb::get, "/zazava/" + target.target_id + "/v1/models",
                {{"Authorization", "Bearer " + target.bearer_token}});
  }

  static std::vector<std::string> paths_asked(const ::zazava::testing::FakeResponsesServer& fake) {
    std::vector<std::string> paths;
    for (const auto& request : fake.requests())
      paths.emplace_back(request.at("path").as_string());
    return paths;
  }
};

// The fake's answers by request path.
json::value supplier_script(json::object routes) {
  return json::object{{"routes", std::move(routes)}};
}

TEST_F(TargetModelsTest, DiscoveredModelsGetTheTargetsCapabilities) {
  ::zazava::testing::FakeResponsesServer fake(
      supplier_script(json::parse(R"({"/models": {"json": {"object": "list", "data": [
                                       {"id": "m2", "context_length": 4096}, {"id": "m3"}]}}})")
                          .as_object()),
      "sk-upstream", "fake_models_supplier.py");
  const auto base = "http://127.0.0.1:" + std::to_string(fake.port());
  const auto answer = list_models(fake_target(base));
  ASSERT_EQ(answer.status, 200u) << answer.body;
  EXPECT_EQ(answer.content_type, "application/json");
  auto list = answer.json().as_object();
  EXPECT_EQ(list.at("object").as_string(), "list");
  auto& data = list.at("data").as_array();
  ASSERT_EQ(data.size(), 2u);
  // Each entry written in its member order; "created" is the current time.
  auto first = data[0].as_object();
  EXPECT_GT(first.at("created").as_int64(), 1'700'000'000);
  first["created"] = 0;
  EXPECT_EQ(json::serialize(first),
            R"({"id":"m2","object":"model","created":0,"owned_by":"zazava",)"
            R"("input_modalities":["text","audio"],"inputModalities":["text","audio"],)"
            R"("context_window":4096,"contextWindow":4096})");
  EXPECT_EQ(data[1].at("inputModalities"), (json::array{"text", "image"}));
  EXPECT_FALSE(data[1].as_object().contains("contextWindow"));
  // A bare host: /v1/models answered 404, then /models.
  EXPECT_EQ(paths_asked(fake), (std::vector<std::string>{"/v1/models", "/models"}));
  EXPECT_EQ(fake.requests().at(0).at("authorization").as_string(), "Bearer sk-upstream");
}

TEST_F(TargetModelsTest, AnyFailureFallsBackToTheRegisteredModels) {
  struct Case {
    const char* name;
    json::object models;  // the fake's answers by path
    std::string base_suffix;
    std::vector<std::string> asked;
    std::function<void(ZazavaTarget&)> adjust = nullptr;
  };
  const std::vector<Case> cases = {
      {"first answer not JSON ends discovery",
       {{"/v1/models", {{"status", 200}, {"body", "<html>hi</html>"}}},
        {"/models", {{"json", {{"data", json::array{"m9"}}}}}}},
       "",
       {"/v1/models"}},
      {"no ids from either candidate",
       {{"/v1/models", {{"json", {{"data", json::array{}}}}}},
        {"/models", {{"json", {{"object", "list"}}}}}},
       "",
       {"/v1/models", "/models"}},
      {"refusals",
       {{"/v1/models", {{"status", 500}, {"json", {{"error", "down"}}}}}},
       "/v1",
       {"/v1/models"}},
      {"credential required but blank: nothing is sent",
       {{"/v1/models", {{"json", {{"data", json::array{"m9"}}}}}}},
       "/v1",
       {},
       [](ZazavaTarget& target) { target.upstream_bearer_token = " "; }},
  };
  for (const auto& c : cases) {
    ::zazava::testing::FakeResponsesServer fake(supplier_script(c.models), "sk-upstream",
                                                "fake_models_supplier.py");
    auto target = fake_target("http://127.0.0.1:" + std::to_string(fake.port()) + c.base_suffix);
    if (c.adjust) c.adjust(target);
    const auto answer = list_models(target);
    ASSERT_EQ(answer.status, 200u) << c.name << answer.body;
    std::vector<std::string> ids;
    std::vector<std::optional<std::uint64_t>> windows;
    const auto list = answer.json();
    for (const auto& entry : list.at("data").as_array()) {
      ids.emplace_back(entry.at("id").as_string());
      const auto* window = entry.as_object().if_contains("contextWindow");
      windows.push_back(window ? std::optional(window->to_number<std::uint64_t>()) : std::nullopt);
      EXPECT_EQ(entry.at("input_modalities"), entry.at("inputModalities")) << c.name;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"m1", "m2", "m1"})) << c.name;
    EXPECT_EQ(windows,
              (std::vector<std::optional<std::uint64_t>>{std::nullopt, 65536, std::nullopt}))
        << c.name;
    EXPECT_EQ(paths_asked(fake), c.asked) << c.name;
  }

  // Nothing registered and nothing discovered: an empty list.
  auto bare = fake_target("http://127.0.0.1:9/v1");
  bare.models.clear();
  EXPECT_EQ(list_models(bare).body, R"({"object":"list","data":[]})");
}

TEST_F(TargetModelsTest, UnknownTargetsAndWrongTokensAreRefusedWithoutAsking) {
  ::zazava::testing::FakeResponsesServer fake(supplier_script({}), "sk-upstream",
                                              "fake_models_supplier.py");
  state_->targets.insert_or_assign("t1",
                                   fake_target("http://127.0.0.1:" + std::to_string(fake.port())));
  auto answer = call(verb::get, "/zazava/t2/v1/models", {{"Authorization", "Bearer target-token"}});
  EXPECT_EQ(answer.status, 404u);
  EXPECT_EQ(answer.error_message(), "Not found: Zazava target not found: t2");
  for (const auto& authorization : {"Bearer target-tokeN", "Bearer admin-token-7f3a", ""}) {
    answer = call(verb::get, "/zazava/t1/v1/models", {{"Authorization", authorization}});
    EXPECT_EQ(answer.status, 401u) << authorization;
    EXPECT_EQ(answer.error_message(), "invalid Zazava target token");
  }
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace zelm::target_route::testing
