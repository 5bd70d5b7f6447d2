#include "desktop/providers/thread_routing.h"

#include <gtest/gtest.h>

namespace zazava::providers {
namespace {

ThreadRoutingEntry route(std::string workspace, std::string thread, std::string provider,
                         std::string supplier, std::uint64_t updated_at) {
  ThreadRoutingEntry e;
  e.workspace_id = std::move(workspace);
  e.thread_id = std::move(thread);
  e.provider_id = std::move(provider);
  e.supplier_id = std::move(supplier);
  e.updated_at = updated_at;
  return e;
}

const IdSet kProviders = {"p1", "P2"};
const IdSet kSuppliers = {"s1"};

TEST(RoutingFieldRules, ServiceTiersAndOverrides) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> stored;
    const char* error;
  };
  const std::vector<Case> tiers = {
      {" Priority ", "fast", nullptr},
      {"FLEX", "scale", nullptr},
      {"Default", "default", nullptr},
      {"scale", "scale", nullptr},
      {"  ", std::nullopt, nullptr},
      {std::nullopt, std::nullopt, nullptr},
      {" Turbo ", std::nullopt, "thread routing service tier 非法: turbo"}};
  for (const auto& c : tiers) {
    auto result = normalize_routing_service_tier(c.in);
    if (c.error) {
      EXPECT_EQ(result.error(), c.error);
    } else {
      EXPECT_EQ(result.value(), c.stored) << c.in.value_or("<none>");
    }
  }
  EXPECT_EQ(normalize_routing_override(" codex ").value(), "codex");
  EXPECT_EQ(normalize_routing_override("  ").value(), std::nullopt);
  EXPECT_EQ(normalize_routing_override("Codex").error(),
            "thread routing override `Codex` 非法，当前仅支持 codex");
}

TEST(RoutingFieldRules, GatewayRoutesBecomeCanonical) {
  const std::string canonical =
      "managed::managed-codex-account-gateway-provider::managed-codex-account-gateway";
  for (auto [provider, supplier] :
       std::vector<std::pair<std::string, std::string>>{{"AccountGateway", "anything"},
                                                        {"p1", "内置账号网关"},
                                                        {"x", " Codex Account Gateway "}}) {
    auto e = route("w", "t", provider, supplier, 1);
    e.model_id = "m";
    EXPECT_TRUE(canonicalize_managed_route(e)) << provider;
    EXPECT_EQ(e.provider_id, "managed-codex-account-gateway-provider");
    EXPECT_EQ(e.supplier_id, "managed-codex-account-gateway");
    EXPECT_EQ(e.session_profile_id, canonical);
    EXPECT_EQ(e.model_id, "m");
    EXPECT_FALSE(canonicalize_managed_route(e)) << "second run changes nothing";
  }
  auto plain = route("w", "t", "p1", "s1", 1);
  EXPECT_FALSE(canonicalize_managed_route(plain));
}

TEST(StrictRouteCheck, RefusesTheFirstBrokenEntry) {
  struct Case {
    std::vector<ThreadRoutingEntry> routes;
    const char* error;
  };
  auto bad_tier = route("w", "t", "p1", "s1", 1);
  bad_tier.service_tier = "turbo";
  const std::vector<Case> cases = {
      {{route("w", " ", "p1", "s1", 1), route("w", "t2", "gone", "s1", 1)},
       "thread routing thread_id 不能为空"},
      {{route("", "t", "p1", "s1", 1)}, "thread routing workspace_id 不能为空"},
      {{route("w", "t", "gone", "s1", 1)}, "thread `t` 绑定了不存在的 provider `gone`"},
      {{route("w", "t", "p1", "gone", 1)}, "thread `t` 绑定了不存在的 supplier `gone`"},
      {{route("w", "t", "p1", "s1", 1), route(" w", "t ", "p1", "s1", 9)},
       "thread `t` 在 routing store 中重复"},
      {{bad_tier}, "thread routing service tier 非法: turbo"},
      {{route("w", "t", "P1", "s1", 1)}, "thread `t` 绑定了不存在的 provider `P1`"},
  };
  for (const auto& c : cases) {
    auto result = validate_thread_routing_store(c.routes, kProviders, kSuppliers);
    ASSERT_FALSE(result) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(StrictRouteCheck, AcceptsGatewayAndSortsNewestFirstStably) {
  auto gateway = route("w", "t1", "accountgateway", "whatever", 5);
  auto zero = route("w", "t0", "p1", "s1", 0);
  auto result = validate_thread_routing_store(
      {route("w", "a", "p1", "s1", 5), gateway, route("w2", "a", "p1", "s1", 7), zero}, kProviders,
      kSuppliers);
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->size(), 4u);
  EXPECT_EQ((*result)[0].thread_id, "t0");  // 0 became now
  EXPECT_EQ((*result)[1].workspace_id, "w2");
  EXPECT_EQ((*result)[2].thread_id, "a");  // equal times keep their order
  EXPECT_EQ((*result)[3].provider_id, "managed-codex-account-gateway-provider");
}

TEST(LenientRouteRepair, DropsClearsAndReportsChanges) {
  std::vector<ThreadRoutingEntry> empty;
  EXPECT_FALSE(normalize_thread_routing_store(empty, kProviders, kSuppliers));

  auto bad_tier = route("w", "t1", "p1", "s1", 8);
  bad_tier.service_tier = "turbo";
  bad_tier.real_provider_override = "Codex";
  std::vector<ThreadRoutingEntry> routes = {
      route("w", "t2", "p1", "s1", 3),   bad_tier,
      route("w", "t2", "p1", "s1", 9),  // a later duplicate, though newer
      route("w", "t3", "gone", "s1", 9), route("w", " ", "p1", "s1", 9),
      route("w", "t4", "p1", "gone", 9)};
  EXPECT_TRUE(normalize_thread_routing_store(routes, kProviders, kSuppliers));
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].thread_id, "t1");
  EXPECT_EQ(routes[0].service_tier, std::nullopt);
  EXPECT_EQ(routes[0].real_provider_override, std::nullopt);
  EXPECT_EQ(routes[1].thread_id, "t2");
  EXPECT_EQ(routes[1].updated_at, 3u);
  EXPECT_FALSE(normalize_thread_routing_store(routes, kProviders, kSuppliers))
      << "a clean store reports no change";
}

TEST(LenientRouteRepair, SortAloneCountsAsChange) {
  std::vector<ThreadRoutingEntry> routes = {route("w", "a", "p1", "s1", 1),
                                            route("w", "b", "p1", "s1", 2)};
  EXPECT_TRUE(normalize_thread_routing_store(routes, kProviders, kSuppliers));
  EXPECT_EQ(routes[0].thread_id, "b");
}

}  // namespace
}  // namespace zazava::providers
