// Session runtimes: config.toml defaults, the fingerprint, profile rules and
// access settings.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include <boost/json/parse.hpp>

#include "desktop/agent/runtime/access_settings.h"
#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/service_tiers.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/runtime/session_runtime.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

// The runtime of the plain default route.
SessionRuntime plain_default_runtime() {
  SessionRuntime runtime;
  runtime.route_key = "__default__";
  runtime.profile = default_codex_profile();
  return runtime;
}

TEST(ConfigToml, TopLevelValuesOnly) {
  const char* text =
      "model_provider = \"acme\" # comment\n"
      "model = 'single'\n"
      "effort = \"say \\\"hi\\\"\"\n"
      "open = \"no end\n"
      "bare = word next\n"
      "twice = \"\"\n"
      "twice = \"second\"\n"
      "[table]\n"
      "inner = \"never\"\n";
  EXPECT_EQ(read_config_toml_value(text, "model_provider"), "acme");
  EXPECT_EQ(read_config_toml_value(text, "model"), "single");
  EXPECT_EQ(read_config_toml_value(text, "effort"), "say \"hi\"");
  EXPECT_EQ(read_config_toml_value(text, "open"), std::nullopt);
  EXPECT_EQ(read_config_toml_value(text, "bare"), "word");
  EXPECT_EQ(read_config_toml_value(text, "twice"), std::nullopt) << "the first line decides";
  EXPECT_EQ(read_config_toml_value(text, "inner"), std::nullopt);
}

TEST(SessionRuntime, DefaultRouteTakesTheUsersCodexDefaults) {
  zazava::testing::TempDir home("codex-home");
  std::ofstream(home.path() / "config.toml")
      << "model = \"m\"\nmodel_reasoning_effort = \"high\"\n";
  auto defaults = read_codex_config_defaults(home.path());
  EXPECT_EQ(defaults.model_provider, "dadeze");
  SessionRuntime runtime = plain_default_runtime();
  apply_codex_config_defaults(runtime, defaults);
  EXPECT_EQ(runtime.model, "m");
  EXPECT_EQ(runtime.profile.reasoning_effort, "high");
  EXPECT_EQ(runtime.profile.runtime_model_provider, "dadeze");
}

TEST(SessionRuntime, FingerprintChangesWithEveryLaunchRelevantField) {
  zazava::testing::TempDir dir("catalog");
  const auto catalog = dir.path() / "catalog.json";
  std::ofstream(catalog) << "{\"models\": [1]}";
  SessionRuntime base = plain_default_runtime();
  codex_feature_flags(base);
  set_config_arg(base.profile.config_args, "model_catalog_json", "\"" + catalog.string() + "\"");
  const std::string reference = compute_runtime_fingerprint(base, "k");
  EXPECT_EQ(reference.size(), 16u);
  EXPECT_EQ(compute_runtime_fingerprint(base, "k"), reference) << "stable";

  std::vector<std::pair<std::string, std::function<void(SessionRuntime&)>>> changes = {
      {"model", [](SessionRuntime& r) { apply_session_model_override(r, "other"); }},
      {"provider", [](SessionRuntime& r) { r.provider_id = "p"; }},
      {"token", [](SessionRuntime& r) { r.launch_env["T"] = "new"; }},
      {"zelm", [](SessionRuntime& r) { r.zelm_routed = true; }},
      {"extra",
       [](SessionRuntime& r) {
         r.extra_args.push_back({"a", "b"});
       }},
  };
  for (auto& [name, change] : changes) {
    SessionRuntime copy = base;
    change(copy);
    EXPECT_NE(compute_runtime_fingerprint(copy, "k"), reference) << name;
  }
  EXPECT_NE(compute_runtime_fingerprint(base, "other-key"), reference);
  std::ofstream(catalog) << "{\"models\": [2]}";
  EXPECT_NE(compute_runtime_fingerprint(base, "k"), reference) << "catalog content";
  // Label and description are not part of it.
  SessionRuntime relabelled = base;
  relabelled.profile.label = "x";
  EXPECT_EQ(compute_runtime_fingerprint(relabelled, "k"), compute_runtime_fingerprint(base, "k"));
}

// The catalog path comes from a profile the user wrote, config.toml lies in
// the user's folder: a FIFO in either place (whose read would wait for a
// writer forever) is an unreadable file, and the session still starts.
TEST(SessionRuntime, AFifoForTheCatalogOrTheConfigDoesNotBlock) {
  zazava::testing::TempDir dir("fifo-catalog");
  const auto fifo = dir.path() / "catalog.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir.path() / "config.toml").c_str(), 0600), 0);
  EXPECT_EQ(read_codex_config_defaults(dir.path()).model, std::nullopt);
  SessionRuntime runtime = plain_default_runtime();
  set_config_arg(runtime.profile.config_args, "model_catalog_json", toml_string(fifo.string()));
  EXPECT_EQ(compute_runtime_fingerprint(runtime, "k").size(), 16u);
  EXPECT_TRUE(model_catalog_supports_fast_tier("fast", runtime, std::string("listed-nowhere")));
}

TEST(SessionRuntime, FingerprintMatchesTheReferenceStreams) {
  SessionRuntime runtime;
  runtime.profile.id = "p";
  EXPECT_EQ(compute_runtime_fingerprint(runtime, "k"), "ab178ba5205827b7");
  runtime.profile.config_args = {"-c", "a=b"};
  runtime.model = "m";
  runtime.model_context_window = 1000;
  runtime.disable_response_storage = true;
  runtime.extra_args = {{"x", "y"}};
  EXPECT_EQ(compute_runtime_fingerprint(runtime, "k"), "57a6828843e28335");
}

TEST(SessionRuntime, FingerprintFindsOnlyTheFirstCatalogPair) {
  zazava::testing::TempDir dir("catalog-pairs");
  const auto first = dir.path() / "first.json";
  const auto second = dir.path() / "second.json";
  std::ofstream(first) << "1";
  std::ofstream(second) << "2";
  auto with_args = [](std::vector<std::string> args) {
    SessionRuntime runtime;
    runtime.profile.id = "p";
    runtime.profile.config_args = std::move(args);
    return compute_runtime_fingerprint(runtime, "k");
  };
  // Only the first pair counts: a second catalog changes only the argument list.
  SessionRuntime two;
  two.profile.id = "p";
  two.profile.config_args = {"-c", "model_catalog_json=" + first.string(), "-c",
                             "model_catalog_json=" + second.string()};
  const std::string before = compute_runtime_fingerprint(two, "k");
  std::ofstream(second) << "changed";
  EXPECT_EQ(compute_runtime_fingerprint(two, "k"), before);
  std::ofstream(first) << "changed";
  EXPECT_NE(compute_runtime_fingerprint(two, "k"), before);
  // A pair after another "-c" pair is found; one not introduced by exactly
  // "-c" names no catalog, so its file's content does not count.
  const std::string behind_other =
      with_args({"-c", "other=1", "-c", "model_catalog_json=" + first.string()});
  const std::string loose = with_args({" -c", "model_catalog_json=" + first.string()});
  std::ofstream(first) << "again";
  EXPECT_NE(with_args({"-c", "other=1", "-c", "model_catalog_json=" + first.string()}),
            behind_other);
  EXPECT_EQ(with_args({" -c", "model_catalog_json=" + first.string()}), loose);
  // An absent optional text and an empty one differ.
  SessionRuntime absent, empty;
  absent.profile.id = empty.profile.id = "p";
  empty.model = "";
  EXPECT_NE(compute_runtime_fingerprint(absent, "k"), compute_runtime_fingerprint(empty, "k"));
}

TEST(SipHash13, KnownVector) {
  // SipHash-1-3 of the empty input with zero keys.
  EXPECT_EQ(siphash13(""), 0xd1fba762150c532cULL);
}

TEST(SessionProfileRules, EffectiveSessionProfileId) {
  struct Case {
    std::optional<std::string> requested;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{
           {std::nullopt, "fb"},
           {"   ", "fb"},
           {" attached::tab::7 ", "attached::tab::7"},
           {"managed-codex-account-gateway-provider", "fb"},
           {"AccountGateway", "fb"},
           {"managed::accountgateway::x", "fb"},
           {"managed::managed-codex-account-gateway-provider::managed-codex-account-gateway",
            "managed::managed-codex-account-gateway-provider::managed-codex-account-gateway"},
           {"managed::other::managed-codex-account-gateway", "fb"},
           {"managed::p::s", "managed::p::s"}}) {
    auto requested = c.requested ? std::optional<std::string_view>(*c.requested) : std::nullopt;
    EXPECT_EQ(effective_session_profile_id("fb", requested), c.expected)
        << c.requested.value_or("<none>");
  }
  EXPECT_TRUE(is_detached_session_key("  detached::tab::1"));
  EXPECT_TRUE(is_detached_session_key("detached::"));
  EXPECT_FALSE(is_detached_session_key("Detached::tab::1"));
  EXPECT_FALSE(is_detached_session_key("detached:tab"));
  EXPECT_TRUE(is_managed_gateway_route(std::nullopt, std::string_view("内置网关")));
  EXPECT_TRUE(is_managed_gateway_route(std::string_view(" ACCOUNTGATEWAY "), std::nullopt));
  EXPECT_FALSE(is_managed_gateway_route(std::string_view("p"), std::string_view("s")));
  EXPECT_EQ(resolve_default_profile_id(std::string_view("  "), std::string(""), std::string("s")),
            "");
  EXPECT_EQ(resolve_default_profile_id(std::nullopt, std::nullopt, std::nullopt), "__default__");
}

TEST(AccessSettings, NotificationAndReplyShapes) {
  ThreadAccessSettingsCache cache;
  cache.cache_from_message(boost::json::parse(
      R"({"method":"thread/settings/updated","params":{"threadId":"t1","threadSettings":{"approvalPolicy":"on-request","sandboxPolicy":{"type":"workspace-write"}}}})"));
  EXPECT_EQ(cache.find("t1"), (ThreadAccessSettings{"on-request", "workspace-write"}));
  cache.cache_from_message(boost::json::parse(
      R"({"id":3,"result":{"thread":{"id":"t1"},"approvalPolicy":"never","sandboxPolicy":{"type":"read-only"}}})"));
  EXPECT_EQ(cache.find("t1"), (ThreadAccessSettings{"never", "read-only"}));
  // A blank sandbox.type is not replaced by sandboxPolicy.type.
  cache.cache_from_message(boost::json::parse(
      R"({"id":4,"result":{"thread":{"id":"t2"},"approvalPolicy":"never","sandbox":{"type":" "},"sandboxPolicy":{"type":"x"}}})"));
  EXPECT_EQ(cache.find("t2"), std::nullopt);
  cache.cache_from_message(boost::json::parse(
      R"({"method":"thread/settings/updated","params":{"threadId":"t3","threadSettings":{"approvalPolicy":" ","sandboxPolicy":{"type":"x"}}}})"));
  EXPECT_EQ(cache.find("t3"), std::nullopt);
}

TEST(AccessSettings, PaginatedHistoryVersionTest) {
  for (const char* yes :
       {"codex-cli 0.147.0-alpha.4", "codex-cli 0.147.0-alpha.10", "codex-cli 0.147.0-beta.1",
        "codex-cli 0.147.0", "codex-cli 1.0.0", "  codex-cli    0.169.0\n"}) {
    EXPECT_TRUE(supports_paginated_thread_history(std::string(yes))) << yes;
  }
  for (const char* no :
       {"codex-cli 0.147.0-alpha.3", "codex-cli 0.147.0-alpha", "codex-cli 0.146.9",
        "codex-cli 0.147", "codex-cli v0.147.0", "Codex-cli 0.150.0", "codex-cli 01.0.0"}) {
    EXPECT_FALSE(supports_paginated_thread_history(std::string(no))) << no;
  }
  EXPECT_FALSE(supports_paginated_thread_history(std::nullopt));
}

}  // namespace
}  // namespace zazava::agent

namespace zazava::agent {
namespace {

TEST(ServiceTiers, FastNeedsTheModelsCatalogEntry) {
  zazava::testing::TempDir dir("catalog");
  const auto catalog = dir.path() / "catalog.json";
  std::ofstream(catalog)
      << R"({"models":[{"slug":"NoTiers"},{"id":"m-fast","serviceTiers":[{"id":"priority"}]},)"
         R"({"model":"m-fast","service_tiers":[]},{"slug":"m-default","default_service_tier":" Fast "}]})";
  SessionRuntime runtime;
  set_config_arg(runtime.profile.config_args, "model_catalog_json", toml_string(catalog.string()));
  runtime.model = "m-fast";
  EXPECT_TRUE(model_catalog_supports_fast_tier(" FAST ", runtime, std::nullopt));
  EXPECT_FALSE(model_catalog_supports_fast_tier("fast", runtime, std::string("notiers")));
  EXPECT_TRUE(model_catalog_supports_fast_tier("fast", runtime, std::string("m-default")));
  EXPECT_TRUE(model_catalog_supports_fast_tier("flex", runtime, std::string("notiers")));
  EXPECT_FALSE(model_catalog_supports_fast_tier("  ", runtime, std::nullopt));
  EXPECT_TRUE(model_catalog_supports_fast_tier("fast", runtime, std::string("listed-nowhere")));
  EXPECT_FALSE(
      model_catalog_supports_fast_tier("fast", runtime, std::string("DADEZE.gpt-5.6-SOL")));
  EXPECT_EQ(resolve_lowercase_override(std::string(" "), std::string("High"), true), std::nullopt);
  EXPECT_EQ(resolve_lowercase_override(std::nullopt, std::string(" High "), false), "high");
}

}  // namespace
}  // namespace zazava::agent
