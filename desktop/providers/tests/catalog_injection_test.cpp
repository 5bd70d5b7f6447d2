#include "desktop/providers/catalog_injection.h"

#include <gtest/gtest.h>

#include <fstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/providers/deepseek_catalog.h"
#include "desktop/providers/provider_model_catalog.h"
#include "desktop/providers/session_route_preparation.h"
#include "desktop/providers/supplier_presets.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::providers {
namespace {

using zazava::testing::FakeResponsesServer;

app_state::SupplierDefinition chat_supplier(std::string base_url) {
  app_state::SupplierDefinition s;
  s.id = "s1";
  s.name = "Chat";
  s.base_url = std::move(base_url);
  s.wire_api = "chat/completions";
  return s;
}

class CatalogInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = std::thread([this] {
      auto guard = boost::asio::make_work_guard(io_);
      io_.run();
    });
    runtime_.route_key = "managed::p1::s1";
    runtime_.profile.config_args = {"-c", "model=\"old\"", "-c",
                                    "model_providers.p1.wire_api=\"chat/completions\""};
  }
  void TearDown() override {
    io_.stop();
    runner_.join();
    pool_.join();
  }
  std::expected<void, std::string> inject(std::optional<app_state::SupplierDefinition> supplier,
                                          std::optional<ManagedCatalogContext> context = {}) {
    return boost::asio::co_spawn(
               io_,
               inject_provider_model_catalog(dir_.path(), std::move(supplier), std::move(context),
                                             runtime_, pool_.get_executor()),
               boost::asio::use_future)
        .get();
  }
  std::optional<std::string> arg(std::string_view key) {
    return agent::config_arg_value(runtime_.profile.config_args, key);
  }
  boost::asio::io_context io_;
  boost::asio::thread_pool pool_{2};
  std::thread runner_;
  zazava::testing::TempDir dir_{"catalog-injection"};
  agent::SessionRuntime runtime_;
};

TEST_F(CatalogInjection, ChatSupplierGetsItsListedModels) {
  boost::json::value script = {
      {"routes",
       {{"/v1/models",
         {{"status", 200},
          {"json",
           {{"data", {{{"id", "Fast-Chat"}, {"context_length", 10}}, {{"id", "other"}}}}}}}}}}};
  FakeResponsesServer server(script, "", "fake_models_supplier.py");
  runtime_.model = " fast-chat ";
  ASSERT_TRUE(inject(chat_supplier(server.base_url())));
  EXPECT_EQ(runtime_.model, "fast-chat") << "the requested model as typed, trimmed";
  EXPECT_EQ(arg("model"), "fast-chat");
  EXPECT_EQ(arg("model_context_window"), "10");
  EXPECT_EQ(arg("model_auto_compact_token_limit"), "7");
  const auto path = provider_model_catalog_path(dir_.path(), "managed::p1::s1");
  EXPECT_EQ(arg("model_catalog_json"), path.string());
  const auto& args = runtime_.profile.config_args;
  EXPECT_TRUE(args[args.size() - 1].starts_with("model_catalog_json=")) << "the path comes last";
  ASSERT_EQ(runtime_.config_overrides.size(), 1u);
  EXPECT_EQ(runtime_.config_overrides[0].second, path.string());
  ASSERT_TRUE(std::filesystem::exists(path));

  // A second run finds its own argument and changes nothing.
  const auto before = runtime_.profile.config_args;
  ASSERT_TRUE(inject(chat_supplier(server.base_url())));
  EXPECT_EQ(runtime_.profile.config_args, before);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CatalogInjection, UnreachableSupplierNeedsAModel) {
  auto failed = inject(chat_supplier("http://127.0.0.1:1/v1"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "chat/completions supplier 未配置 model，且无法从 /v1/models 获取模型列表");
  EXPECT_EQ(arg("model"), "old");

  runtime_.model = "gpt-5.4";
  ASSERT_TRUE(inject(chat_supplier("http://127.0.0.1:1/v1")));
  EXPECT_EQ(arg("model_context_window"), "1000000");
  EXPECT_EQ(arg("model_auto_compact_token_limit"), "700000");
}

TEST_F(CatalogInjection, ManagedContextSuppliesModelsAndRewritesEveryRun) {
  ManagedCatalogContext context;
  context.model_ids = {" zelm-a ", "", "zelm-b"};
  context.model_capabilities["zelm-b"].context_window = 4096;
  context.defaults.supports_url_images = true;
  context.supplier = chat_supplier("  ");  // asked for nothing
  runtime_.model = "zelm-b";
  ASSERT_TRUE(inject(std::nullopt, context));
  EXPECT_EQ(arg("model_context_window"), "4096");
  ASSERT_TRUE(inject(std::nullopt, context));
  int catalog_args = 0;
  for (const auto& item : runtime_.profile.config_args)
    catalog_args += item.starts_with("model_catalog_json=");
  EXPECT_EQ(catalog_args, 1);
  EXPECT_EQ(runtime_.config_overrides.size(), 1u);
}

TEST_F(CatalogInjection, TheCatalogIsMadeForTheModelTheRuntimeEndsUpWith) {
  boost::json::value script = {{"routes",
                                {{"/v1/models",
                                  {{"status", 200},
                                   {"json",
                                    {{"data",
                                      {{{"id", "chat-a"}, {"context_length", 10}},
                                       {{"id", "chat-b"}, {"context_length", 20}}}}}}}}}}};
  FakeResponsesServer server(script, "", "fake_models_supplier.py");
  RouteStores stores;
  app_state::ProviderDefinition provider;
  provider.id = "p1";
  provider.name = "Chat provider";
  provider.model = "chat-a";
  stores.providers.push_back(provider);
  stores.suppliers.push_back(chat_supplier(server.base_url()));
  SessionRoutePreparation preparation;
  preparation.stores = [stores] { return stores; };
  preparation.catalog_dir = dir_.path();
  preparation.blocking = pool_.get_executor();

  // An explicit model (a thread's own) is applied after the route resolved
  // with the provider's default and before the catalog is chosen.
  std::vector<std::string> seen;
  agent::RuntimeSteps steps;
  steps.after_resolution = [&](agent::SessionRuntime& runtime) {
    seen.push_back("resolved:" + runtime.model.value_or(""));
  };
  steps.before_catalog = [&](agent::SessionRuntime& runtime) {
    seen.push_back("catalog");
    agent::apply_session_model_override(runtime, "chat-b");
  };
  auto prepared = boost::asio::co_spawn(io_,
                                        prepare_session_route(preparation, "p1", std::string("s1"),
                                                              std::nullopt, std::move(steps)),
                                        boost::asio::use_future)
                      .get();
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(seen, (std::vector<std::string>{"resolved:chat-a", "catalog"}));
  EXPECT_EQ(prepared->model, "chat-b");
  const auto& args = prepared->profile.config_args;
  EXPECT_EQ(agent::config_arg_value(args, "model"), "chat-b");
  EXPECT_EQ(agent::config_arg_value(args, "model_context_window"), "20")
      << "the window of the model the thread runs, not of the provider's default";
}

TEST_F(CatalogInjection, TheManagedGatewayRouteComesFromItsReadinessWithoutZelm) {
  SessionRoutePreparation preparation;
  preparation.stores = [] { return RouteStores{}; };
  preparation.catalog_dir = dir_.path();
  preparation.blocking = pool_.get_executor();
  int zelm_calls = 0;
  preparation.prepare_zelm_route = [&](agent::SessionRuntime&,
                                       const std::optional<app_state::SupplierDefinition>&)
      -> boost::asio::awaitable<std::expected<std::optional<ManagedCatalogContext>, std::string>> {
    ++zelm_calls;
    co_return std::nullopt;
  };
  std::optional<std::string> not_ready;
  preparation.prepare_managed_gateway =
      [&]() -> boost::asio::awaitable<std::expected<ManagedGatewayRoute, std::string>> {
    if (not_ready) co_return std::unexpected(*not_ready);
    app_state::SupplierDefinition gateway;
    gateway.id = "managed-codex-account-gateway";
    gateway.base_url = "http://127.0.0.1:9/v1";
    gateway.wire_api = "responses";
    gateway.experimental_bearer_token = "gateway-key";
    co_return ManagedGatewayRoute{agent::build_managed_gateway_runtime(gateway), gateway};
  };
  auto prepare = [&](std::string profile, std::optional<std::string> supplier) {
    return boost::asio::co_spawn(io_,
                                 prepare_session_route(preparation, std::move(profile),
                                                       std::move(supplier), std::nullopt),
                                 boost::asio::use_future)
        .get();
  };

  // The supplier store has no managed supplier: the route is the gateway's.
  auto route = prepare("AccountGateway", std::nullopt);
  ASSERT_TRUE(route) << route.error();
  EXPECT_EQ(route->route_key,
            "managed::managed-codex-account-gateway-provider::managed-codex-account-gateway");
  EXPECT_EQ(route->launch_env.size(), 1u) << "the gateway's key travels in the environment";
  EXPECT_EQ(zelm_calls, 0);

  not_ready = "codex_account_gateway_runtime_not_ready: no routes";
  auto refused = prepare("p1", std::string("managed-codex-account-gateway"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), *not_ready);
  EXPECT_EQ(zelm_calls, 0);
}

TEST_F(CatalogInjection, ResponsesSupplierIsLeftAlone) {
  runtime_.profile.config_args = {"-c", "model_providers.p1.wire_api=\"responses\""};
  auto supplier = chat_supplier("http://127.0.0.1:1/v1");
  supplier.wire_api = "responses";
  const auto before = runtime_.profile.config_args;
  ASSERT_TRUE(inject(supplier));
  EXPECT_EQ(runtime_.profile.config_args, before);
  EXPECT_TRUE(runtime_.config_overrides.empty());
}

TEST_F(CatalogInjection, DeepSeekTakesTheBuiltInCatalog) {
  auto supplier = chat_supplier(" HTTPS://API.DEEPSEEK.COM:443/v1 ");
  supplier.wire_api = " Responses ";
  EXPECT_TRUE(is_deepseek_responses_supplier(supplier));
  runtime_.model = "DeepSeek-V4-Pro";
  runtime_.model_reasoning_effort = "MAX";
  runtime_.service_tier = "fast";
  runtime_.model_context_window = 5;
  runtime_.profile.config_args = {"-c", "service_tier=\"flex\"", "-c", "model=\"x\"", "keep", "-c"};
  runtime_.config_overrides = {{" model ", "x"}, {"other", "y"}};
  ASSERT_TRUE(inject(supplier));
  const auto path = provider_model_catalog_path(dir_.path(), "managed::p1::s1").string();
  const std::vector<std::string> expected = {"keep", "-c",
                                             "-c",   "model_reasoning_effort=\"max\"",
                                             "-c",   "preferred_auth_method=\"apikey\"",
                                             "-c",   "forced_login_method=\"api\"",
                                             "-c",   "model=\"DeepSeek-V4-Pro\"",
                                             "-c",   "model_catalog_json=\"" + path + "\""};
  EXPECT_EQ(runtime_.profile.config_args, expected);
  EXPECT_EQ(runtime_.service_tier, std::nullopt);
  EXPECT_EQ(runtime_.model_context_window, std::nullopt);
  ASSERT_EQ(runtime_.config_overrides.size(), 2u);
  EXPECT_EQ(runtime_.config_overrides[0].first, "other");

  std::ifstream in(path);
  auto doc = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(doc);
  const auto& models = doc->at("models").as_array();
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1].at("slug").as_string(), "deepseek-v4-pro");
  EXPECT_EQ(models[0].as_object().size(), 42u);

  // Not DeepSeek: another host, no scheme, chat wire API.
  for (auto [url, wire] : std::vector<std::pair<std::string, std::string>>{
           {"https://x.api.deepseek.com", "responses"},
           {"api.deepseek.com/v1", "responses"},
           {"https://api.deepseek.com.", "responses"},
           {"https://api.deepseek.com", "chat/completions"}}) {
    auto other = chat_supplier(url);
    other.wire_api = wire;
    EXPECT_FALSE(is_deepseek_responses_supplier(other)) << url;
  }
}

TEST(DeepSeekCatalog, BuiltInTextAndReadingRules) {
  auto catalog = read_deepseek_catalog(deepseek_catalog_text());
  ASSERT_TRUE(catalog) << catalog.error();
  ASSERT_EQ(catalog->models.size(), 2u);
  EXPECT_EQ(catalog->models[0].id, "deepseek-v4-flash");
  EXPECT_EQ(catalog->models[1].context_window, 1'048'576);
  EXPECT_EQ(catalog->models[0].supported_reasoning_efforts[2].id, "max");
  EXPECT_FALSE(read_deepseek_catalog(R"({"models":[{"id":"a"}]})"));
  EXPECT_TRUE(read_deepseek_catalog(R"({"models":[]})"));
  EXPECT_FALSE(read_deepseek_catalog(R"({"models":[]} {})"));
}

TEST(SupplierPresets, Lookup) {
  const auto* deepseek = find_supplier_preset(" DeepSeek ");
  ASSERT_NE(deepseek, nullptr);
  EXPECT_EQ(deepseek->at("subagentPreferredModel").as_string(), "deepseek-v4-flash");
  EXPECT_EQ(find_supplier_preset("  "), nullptr);
  EXPECT_EQ(find_supplier_preset("dadeze-compatible"), nullptr);
  const auto* mimo = find_supplier_preset("xiaomi_mimo");
  ASSERT_NE(mimo, nullptr);
  EXPECT_EQ(mimo->at("settings").at("modelCapabilities").at("mimo-v2-omni").at("contextWindow"),
            256000);
  EXPECT_FALSE(find_supplier_preset("custom")->contains("models"));
}

}  // namespace
}  // namespace zazava::providers
