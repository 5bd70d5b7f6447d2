#include "desktop/providers/supplier_model_list.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "common/json/record.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::providers {
namespace {

using zazava::testing::FakeResponsesServer;

TEST(SupplierModelUrls, Table) {
  struct Case {
    std::string base;
    std::vector<std::string> urls;
  };
  const std::vector<Case> cases = {
      {"https://h/api", {"https://h/api/v1/models", "https://h/api/models"}},
      {" https://h/api/// ", {"https://h/api/v1/models", "https://h/api/models"}},
      {"https://h/v1", {"https://h/v1/models"}},
      {"https://h/V1/", {"https://h/V1/models"}},
      {"https://h/v1/chat/completions/", {"https://h/v1/models"}},
      {"https://h/Chat/Completions", {"https://h/v1/models", "https://h/models"}},
      {"///", {}},
      {"  ", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(supplier_model_urls(c.base), c.urls) << c.base;
}

TEST(SupplierAuthorization, Forms) {
  EXPECT_EQ(supplier_authorization_header(" tok "), "Bearer tok");
  EXPECT_EQ(supplier_authorization_header(" BEARER abc "), "BEARER abc");
  EXPECT_EQ(supplier_authorization_header("bearer"), "Bearer bearer");
  EXPECT_EQ(supplier_authorization_header("  "), std::nullopt);
}

TEST(ParseSupplierModels, AnswerVariants) {
  auto parse = [](std::string_view text) { return parse_supplier_models(*json::parse(text)); };
  auto ids = [](const std::vector<ProviderCatalogModel>& models) {
    std::vector<std::string> out;
    for (const auto& m : models)
      out.push_back(m.id);
    return out;
  };
  EXPECT_EQ(ids(parse(R"({"data":{"x":1},"models":["a","b"]})")),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ids(parse(R"({"data":[" m ","M",{"id":"m"}]})")), (std::vector<std::string>{"m"}));
  EXPECT_EQ(ids(parse(R"({"data":[{"id":5,"name":"n"},{"name":"only-name"},{"id":" "},7,null]})")),
            (std::vector<std::string>{"only-name"}));
  EXPECT_TRUE(parse(R"(["a"])").empty());
  EXPECT_TRUE(parse(R"({"data":"a"})").empty());

  auto windows = parse(R"({"data":[
      {"id":"a","context_window":0,"contextLength":8},
      {"id":"b","context_window":1.5,"contextLength":64},
      {"id":"c","max_model_len":18446744073709551615,"maxTotalTokens":9},
      {"id":"d","input_modalities":"text","inputModalities":["image"]},
      {"id":"e","inputModalities":["text",3,"image"]}]})");
  ASSERT_EQ(windows.size(), 5u);
  EXPECT_EQ(windows[0].context_window, std::nullopt);
  EXPECT_EQ(windows[1].context_window, 64);
  EXPECT_EQ(windows[2].context_window, 9);
  EXPECT_EQ(windows[3].input_modalities, std::nullopt);
  EXPECT_EQ(windows[4].input_modalities, (std::vector<std::string>{"text", "image"}));
}

TEST(ErrorBodyExcerpt, BoundedAndMasked) {
  const std::string body =
      "token=sk-secret Authorization: Bearer sk-secret " + std::string(2000, 'x');
  const std::string excerpt = error_body_excerpt(body, "sk-secret");
  EXPECT_EQ(excerpt.find("sk-secret"), std::string::npos) << excerpt;
  EXPECT_LT(excerpt.size(), kErrorBodyExcerptBytes + 64);
  EXPECT_NE(excerpt.find("bytes in all"), std::string::npos);
  // A multi-byte character cut at the bound leaves valid UTF-8.
  const std::string chinese(600, 'a');
  EXPECT_EQ(error_body_excerpt(std::string(511, 'a') + "中文", "").substr(0, 511),
            std::string(511, 'a'));
}

class FetchSupplierModels : public ::testing::Test {
 protected:
  std::expected<std::vector<ProviderCatalogModel>, std::string> fetch(
      const std::string& base_url, const std::string& token = {}) {
    app_state::SupplierDefinition supplier;
    supplier.base_url = base_url;
    supplier.experimental_bearer_token = token;
    return boost::asio::co_spawn(
               io_, fetch_supplier_models(supplier, pool_.get_executor(), std::chrono::seconds(10)),
               boost::asio::use_future)
        .get();
  }
  static std::string root(const FakeResponsesServer& server) {
    return "http://127.0.0.1:" + std::to_string(server.port());
  }
  void SetUp() override {
    runner_ = std::thread([this] {
      auto guard = boost::asio::make_work_guard(io_);
      io_.run();
    });
  }
  void TearDown() override {
    io_.stop();
    runner_.join();
    pool_.join();
  }
  boost::asio::io_context io_;
  boost::asio::thread_pool pool_{2};
  std::thread runner_;
};

TEST_F(FetchSupplierModels, ListWithTokenAndHeaders) {
  boost::json::value script = {
      {"routes",
       {{"/v1/models", {{"status", 200}, {"json", {{"data", {{{"id", "m1"}}, "m2"}}}}}}}}};
  FakeResponsesServer server(script, "tok", "fake_models_supplier.py");
  auto models = fetch(root(server), " tok ");
  ASSERT_TRUE(models) << models.error();
  ASSERT_EQ(models->size(), 2u);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].at("authorization").as_string(), "Bearer tok");
  EXPECT_EQ(requests[0].at("content_type").as_string(), "application/json");
}

TEST_F(FetchSupplierModels, NotFoundThenTheSecondUrl) {
  boost::json::value script = {
      {"routes", {{"/models", {{"status", 200}, {"json", {{"models", {"x"}}}}}}}}};
  FakeResponsesServer server(script, "", "fake_models_supplier.py");
  auto models = fetch(root(server));
  ASSERT_TRUE(models) << models.error();
  EXPECT_EQ(models->front().id, "x");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(FetchSupplierModels, NonJsonEndsTheAttempts) {
  boost::json::value script = {
      {"routes", {{"/v1/models", {{"status", 200}, {"body", "<html>not json</html>"}}}}}};
  FakeResponsesServer server(script, "", "fake_models_supplier.py");
  auto models = fetch(root(server));
  ASSERT_FALSE(models);
  EXPECT_TRUE(models.error().starts_with("解析 /v1/models 响应失败: ")) << models.error();
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(FetchSupplierModels, FailuresNameTheLastUrlWithoutTheToken) {
  boost::json::value script = {{"default",
                                {{"status", 401},
                                 {"body", "denied " + std::string(3000, 'y')},
                                 {"echo_authorization", true}}}};
  FakeResponsesServer server(script, "", "fake_models_supplier.py");
  const std::string port = std::to_string(server.port());
  auto models = fetch("http://user:sk-userinfo@127.0.0.1:" + port, "sk-live-secret");
  ASSERT_FALSE(models);
  const std::string& error = models.error();
  EXPECT_TRUE(error.starts_with("http://<credentials>@127.0.0.1:" + port +
                                "/models 返回 401 Unauthorized: denied"))
      << error.substr(0, 200);
  EXPECT_EQ(error.find("sk-live-secret"), std::string::npos);
  EXPECT_EQ(error.find("sk-userinfo"), std::string::npos);
  EXPECT_LT(error.size(), 800u);
}

TEST_F(FetchSupplierModels, EmptyListsAndNoConnection) {
  boost::json::value script = {
      {"default", {{"status", 200}, {"json", {{"data", boost::json::array()}}}}}};
  FakeResponsesServer server(script, "", "fake_models_supplier.py");
  auto empty = fetch(root(server) + "/v1");
  EXPECT_EQ(empty.error(), root(server) + "/v1/models 未返回可用模型 id");
  EXPECT_EQ(fetch("/// ").error(), "supplier base_url 为空");
  auto refused = fetch("http://127.0.0.1:1/v1");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("http://127.0.0.1:1/v1/models 请求失败: "))
      << refused.error();
}

}  // namespace
}  // namespace zazava::providers
