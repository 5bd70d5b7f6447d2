#pragma once
// The telemetry route of a "turn/start": what the turn's telemetry needs of
// the route the turn was sent on. A detached session's turn start carries it
// to the session broker, which tracks the turn there.

#include <optional>
#include <string>
#include <tuple>

#include "common/json/record.h"

namespace zazava::agent {

struct TurnStartRouteContext {
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> default_model_id;
  std::optional<std::string> default_service_tier;

  bool operator==(const TurnStartRouteContext&) const = default;
};

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::TurnStartRouteContext> {
  using R = zazava::agent::TurnStartRouteContext;
  static constexpr std::string_view name = "TurnStartRouteContext";
  static constexpr auto fields =
      std::tuple{field("providerId", &R::provider_id), field("supplierId", &R::supplier_id),
                 field("defaultModelId", &R::default_model_id),
                 field("defaultServiceTier", &R::default_service_tier)};
};
