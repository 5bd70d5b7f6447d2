// The supplier test against the real `zelm` sidecar and the fake
// chat-completions supplier: the eight checks of a complete test for each
// kind of supplier, the early finishes, and the outcome stored as lastProbe.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/supplier_test.h"
#include "desktop/zelm_client/target_registration.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::zelm_client {
namespace {

namespace js = boost::json;
namespace fx = zazava::testing;

constexpr std::string_view kUpstreamToken = "upstream-secret-4711";

std::filesystem::path zelm_program() {
  return std::filesystem::path(ZAZAVA_BINARY_DIR) / "zelm" / "zelm";
}

// "name status code" for each check, code "-" when there is none.
std::vector<std::string> outline(const ZelmSupplierTestResult& result) {
  std::vector<std::string> lines;
  for (const auto& check : result.checks) {
    lines.push_back(check.name + " " + check.status + " " + check.code.value_or("-"));
  }
  return lines;
}

class SupplierTestTest : public ::testing::Test {
 protected:
  SupplierTestTest() {
    world_.set_env("ZAZAVA_ZELM_BIN", zelm_program().string());
    auto pool = app_state::open_app_state_db(db_dir_.path() / "app-state.sqlite");
    EXPECT_TRUE(pool) << pool.error();
    world_.host.app_state_db = *pool;
  }

  // A chat supplier on a fresh fake, with its Zelm config; `host` names
  // the fake's loopback address in the supplier's base URL.
  void add_supplier(const std::string& id, const std::string& provider_type,
                    std::optional<std::string> model, const std::string& policy,
                    const js::value& script, const std::string& host = "127.0.0.1") {
    fakes_.push_back(std::make_unique<fx::FakeResponsesServer>(script, std::string(kUpstreamToken),
                                                               "fake_chat_supplier.py"));
    app_state::SupplierDefinition supplier;
    supplier.id = id;
    supplier.name = "Supplier " + id;
    supplier.base_url = fakes_.back()->base_url();
    supplier.base_url.replace(supplier.base_url.find("127.0.0.1"), 9, host);
    supplier.wire_api = "chat/completions";
    supplier.requires_dadeze_auth = true;
    supplier.experimental_bearer_token = std::string(kUpstreamToken);
    suppliers_.push_back(supplier);
    world_.set_stores({}, suppliers_);
    app_state::ZelmSupplierSidecarConfig config;
    config.supplier_id = id;
    config.provider_type = provider_type;
    config.enabled = true;
    config.model = std::move(model);
    config.unsupported_multimodal_policy = policy;
    auto store = world_.host.store->copy();
    store.suppliers.push_back(config);
    world_.host.store->replace(store);
  }

  ZelmSupplierTestResult test(const std::string& id, bool live) {
    auto result = world_.run(test_zelm_supplier(world_.host, {id, std::nullopt, live}));
    EXPECT_TRUE(result) << result.error();
    return result.value_or(ZelmSupplierTestResult{});
  }

  js::value last_probe(const std::string& id) {
    auto store = world_.host.store->copy();
    for (const auto& config : store.suppliers) {
      if (config.supplier_id == id && config.settings.contains("lastProbe")) {
        return config.settings.at("lastProbe");
      }
    }
    return nullptr;
  }

  testing::ZelmWorld world_;
  fx::TempDir db_dir_{"zelm-db"};
  std::vector<std::unique_ptr<fx::FakeResponsesServer>> fakes_;
  std::vector<app_state::SupplierDefinition> suppliers_;
};

TEST_F(SupplierTestTest, EightChecksForEachKindOfSupplier) {
  if (!std::filesystem::exists(zelm_program())) GTEST_SKIP() << "zelm is not built";
  const js::value answer_text = js::parse(R"({"steps":[{"kind":"text","text":"zelm-ok"}]})");
  const js::value answer_image = js::parse(
      R"({"steps":[{"kind":"text","text":"zelm-ok"},{"kind":"text","text":"Red circle, blue square, MIMO."}]})");
  const js::value answer_shapes_only = js::parse(
      R"({"steps":[{"kind":"text","text":"zelm-ok"},{"kind":"text","text":"a red circle and a blue square"}]})");
  const js::value answer_refused = js::parse(
      R"({"steps":[{"kind":"http_error","status":401,"message":"bad upstream key"}],"repeat_last":true})");

  struct Case {
    std::string id;
    std::string provider_type;
    std::optional<std::string> model;
    std::string policy;
    bool live;
    js::value script;
    std::string overall;
    std::vector<std::string> checks;
  };
  const std::string common3[] = {"runtime pass -", "target registration pass -",
                                 "capability resolver pass -"};
  auto with_common = [&](std::vector<std::string> rest) {
    std::vector<std::string> all(std::begin(common3), std::end(common3));
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  const Case cases[] = {
      {"text-only", "deepseek", "deepseek-v4-pro", "fail", false, answer_text, "pass",
       with_common({"Responses text adapter pass -", "Tool adapter pass -",
                    "unsupported multimodal policy pass -",
                    "Live upstream text skipped live_test_skipped",
                    "Live upstream image skipped live_image_test_skipped"})},
      {"text-only-live", "deepseek", "deepseek-v4-pro", "fail", true, answer_text, "pass",
       with_common({"Responses text adapter pass -", "Tool adapter pass -",
                    "unsupported multimodal policy pass -", "Live upstream text pass -",
                    "Live upstream image skipped live_image_skipped_text_only"})},
      {"strip", "deepseek", "deepseek-v4-pro", "strip_with_notice", false, answer_text, "pass",
       with_common({"Responses text adapter pass -", "Tool adapter pass -",
                    "unsupported multimodal policy pass -",
                    "Live upstream text skipped live_test_skipped",
                    "Live upstream image skipped live_image_test_skipped"})},
      {"vision", "xiaomi_mimo", "mimo-v2.5", "fail", true, answer_image, "pass",
       with_common({"Responses text adapter pass -", "Tool adapter pass -",
                    "multimodal image adapter pass -", "Live upstream text pass -",
                    "Live upstream image pass -"})},
      {"vision-blind", "xiaomi_mimo", "mimo-v2.5", "fail", true, answer_shapes_only, "fail",
       with_common({"Responses text adapter pass -", "Tool adapter pass -",
                    "multimodal image adapter pass -", "Live upstream text pass -",
                    "Live upstream image fail live_upstream_image_semantic_mismatch"})},
      {"refusing-upstream", "deepseek", "deepseek-v4-pro", "fail", true, answer_refused, "fail",
       with_common({"Responses text adapter pass -", "Tool adapter pass -",
                    "unsupported multimodal policy pass -",
                    "Live upstream text fail live_upstream_failed",
                    "Live upstream image skipped live_image_skipped_text_only"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    add_supplier(c.id, c.provider_type, c.model, c.policy, c.script);
    const auto result = test(c.id, c.live);
    EXPECT_EQ(outline(result), c.checks);
    EXPECT_EQ(result.status, c.overall);
    ASSERT_TRUE(result.target_id && result.resolved_capability);
    EXPECT_TRUE(
        result.target_id->starts_with("supplier-" + c.id + "__provider-zelm-test-provider-"));
    EXPECT_EQ(result.provider_id, "zelm-test-provider-" + c.id);
    EXPECT_EQ(result.runtime.phase, "running");
    const auto probe = last_probe(c.id);
    ASSERT_TRUE(probe.is_object());
    EXPECT_EQ(probe.at("status"), js::value(c.overall));
    EXPECT_EQ(probe.at("live"), c.live);
  }
  // The adapter's answers ride along as the checks' details.
  const auto text_only = test("text-only", false);
  EXPECT_EQ(text_only.checks[3].detail.at("status"), "ok");
  EXPECT_EQ(text_only.checks[2].detail.at("source"), "preset_default");
  EXPECT_TRUE(text_only.checks[5].message.starts_with(
      "Text-only supplier rejects image input as designed: "))
      << text_only.checks[5].message;
  const auto strip = test("strip", false);
  EXPECT_EQ(strip.checks[5].message,
            "Image input is stripped only because strip_with_notice is explicitly configured.");
  const auto refused = test("refusing-upstream", true);
  EXPECT_EQ(refused.checks[6].message, "Authentication error: deepseek authentication failed");
  // The supplier's own token stayed between the desktop and the sidecar.
  for (const auto& check : refused.checks)
    EXPECT_EQ(check.message.find(kUpstreamToken), std::string::npos) << check.message;
}

// Suppliers on the user's own machine work through the sidecar with no
// setting of their own: the sidecar trusts the configured suppliers' hosts,
// and is restarted when a supplier on a new host is added. Other local or
// private hosts stay refused.
TEST_F(SupplierTestTest, LocalSuppliersWorkAndOtherPrivateHostsAreRefused) {
  if (!std::filesystem::exists(zelm_program())) GTEST_SKIP() << "zelm is not built";
  const js::value answer =
      js::parse(R"({"steps":[{"kind":"text","text":"zelm-ok"}],"repeat_last":true})");
  add_supplier("first", "deepseek", "deepseek-v4-pro", "fail", answer);
  const auto first = test("first", true);
  EXPECT_EQ(first.status, "pass") << ::testing::PrintToString(outline(first));

  add_supplier("second", "deepseek", "deepseek-v4-pro", "fail", answer, "localhost");
  const auto second = test("second", true);
  EXPECT_EQ(second.status, "pass") << ::testing::PrintToString(outline(second));
  EXPECT_NE(second.runtime.pid, first.runtime.pid) << "the sidecar was not restarted";
  EXPECT_EQ(test("first", true).status, "pass");
  EXPECT_FALSE(fakes_[1]->requests().empty()) << "the live text test reached the second supplier";

  auto endpoint = world_.run(start_zelm_sidecar(world_.host, true));
  ASSERT_TRUE(endpoint) << endpoint.error();
  const auto store = world_.host.store->copy();
  app_state::ProviderDefinition provider;
  provider.id = "p";
  provider.name = "P";
  for (const std::string base_url :
       {"http://127.0.0.2:8000/v1", "http://192.168.1.20:8000/v1", "http://[::1]:8000/v1"}) {
    SCOPED_TRACE(base_url);
    app_state::SupplierDefinition unconfigured = suppliers_.front();
    unconfigured.id = "unconfigured";
    unconfigured.base_url = base_url;
    auto config = store.suppliers.front();
    config.supplier_id = unconfigured.id;
    auto refused = world_.run(register_zelm_target(world_.host, *endpoint, store.runtime, provider,
                                                   unconfigured, config));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("unsafe_base_url"), std::string::npos) << refused.error();
  }
}

TEST_F(SupplierTestTest, EarlyFinishesStoreNothing) {
  app_state::SupplierDefinition direct;
  direct.id = "direct";
  direct.name = "Direct";
  direct.wire_api = "Chat/Completions";
  world_.set_stores({}, {direct});
  auto route = test("direct", false);
  EXPECT_EQ(outline(route), (std::vector<std::string>{"Zelm route pass -"}));
  EXPECT_EQ(route.status, "pass");
  EXPECT_FALSE(route.target_id || route.resolved_capability);

  auto missing = world_.run(test_zelm_supplier(world_.host, {"nobody", std::nullopt, false}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "supplier `nobody` not found");

  add_supplier("chat", "  ", std::nullopt, "fail", js::parse(R"({"steps":[]})"));
  auto unconfigured = test("chat", false);
  EXPECT_EQ(outline(unconfigured),
            (std::vector<std::string>{"configuration blocked configuration_incomplete"}));
  EXPECT_EQ(unconfigured.status, "blocked");

  world_.enable_runtime(false);
  auto disabled = test("chat", false);
  EXPECT_EQ(outline(disabled), (std::vector<std::string>{"runtime blocked runtime_disabled"}));
  EXPECT_EQ(disabled.checks[0].message,
            "Zelm runtime is disabled. Enable it before using Chat Completions suppliers with "
            "Codex.");

  world_.enable_runtime(true);
  auto store = world_.host.store->copy();
  store.suppliers[0].provider_type = "deepseek";
  world_.host.store->replace(store);
  world_.set_env("ZAZAVA_ZELM_BIN", "/nonexistent/zelm");
  auto no_sidecar = test("chat", false);
  EXPECT_EQ(outline(no_sidecar), (std::vector<std::string>{"runtime fail runtime_start_failed"}));
  EXPECT_EQ(no_sidecar.checks[0].message,
            "Zelm binary from ZAZAVA_ZELM_BIN was not found at `/nonexistent/zelm`");
  EXPECT_EQ(last_probe("chat"), js::value(nullptr));
}

TEST_F(SupplierTestTest, AFailedTestKeepsTheLastPassingTimeOnceAndIsSaved) {
  if (!std::filesystem::exists(zelm_program())) GTEST_SKIP() << "zelm is not built";
  add_supplier(
      "s", "deepseek", "deepseek-v4-pro", "fail",
      js::parse(R"({"steps":[{"kind":"text","text":"ok"},)"
                R"({"kind":"http_error","status":500,"message":"down"}],"repeat_last":true})"));
  EXPECT_EQ(test("s", true).status, "pass");
  const auto passed = last_probe("s");
  const auto verified = passed.at("verifiedAtMs");
  ASSERT_TRUE(verified.is_number());
  EXPECT_EQ(passed.at("checkedAtMs"), verified);
  EXPECT_EQ(passed.at("capabilities"),
            js::parse(R"(["text","tools","unsupported_multimodal_policy","live_text"])"));

  EXPECT_EQ(test("s", true).status, "fail");
  EXPECT_EQ(last_probe("s").at("verifiedAtMs"), verified);
  EXPECT_EQ(test("s", true).status, "fail");
  EXPECT_EQ(last_probe("s").at("verifiedAtMs"), js::value(nullptr));

  auto stored = app_state::load_app_state_document<app_state::ZelmStore>(*world_.host.app_state_db,
                                                                         "zelm_store");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->suppliers.at(0).settings.at("lastProbe").at("status"), "fail");
}

}  // namespace
}  // namespace zazava::zelm_client
