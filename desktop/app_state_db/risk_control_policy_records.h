#pragma once

// The risk-control policies (document risk_control_policy_store), owned by
// the account gateway's risk-control code; their JSON form is fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"

namespace zazava::app_state {

struct RiskControlScopePolicy {
  std::string scope_type;
  std::string scope_id;
  std::optional<std::string> workspace_scope_id;
  std::string mode;
  std::uint64_t updated_at = 0;

  bool operator==(const RiskControlScopePolicy&) const = default;
};

struct RiskControlPolicyStore {
  std::uint64_t revision = 0;
  std::vector<RiskControlScopePolicy> policies;

  bool operator==(const RiskControlPolicyStore&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::RiskControlScopePolicy> {
  using R = zazava::app_state::RiskControlScopePolicy;
  static constexpr std::string_view name = "RiskControlScopePolicy";
  static constexpr auto fields = std::tuple{
      field("scopeType", &R::scope_type).required(),     field("scopeId", &R::scope_id).required(),
      field("workspaceScopeId", &R::workspace_scope_id), field("mode", &R::mode).required(),
      field("updatedAt", &R::updated_at).required(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::RiskControlPolicyStore> {
  using R = zazava::app_state::RiskControlPolicyStore;
  static constexpr std::string_view name = "RiskControlPolicyStore";
  static constexpr auto fields =
      std::tuple{field("revision", &R::revision), field("policies", &R::policies)};
};
