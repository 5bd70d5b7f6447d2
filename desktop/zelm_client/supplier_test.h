#pragma once

// The end-to-end test of one supplier through the sidecar, along the road an
// agent session takes: its Zelm configuration, the sidecar, the target
// registration, the capability, the sidecar's adapter for text, tools and
// images, and (when asked) real calls through the target route. Answers the
// ordered checks; a test that reaches the adapter checks also stores its
// outcome as the config's settings.lastProbe.

#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/zelm_client/capability_resolution.h"
#include "desktop/zelm_client/runtime_state.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

struct ZelmSupplierTestRequest {
  std::string supplier_id;
  std::optional<std::string> provider_id;
  bool include_live = false;
};

struct ZelmSupplierTestCheck {
  std::string name;
  std::string status;
  std::optional<std::string> capability;
  std::string message;
  std::optional<std::string> code;
  boost::json::value detail;  // null when there is none

  bool operator==(const ZelmSupplierTestCheck&) const = default;
};

struct ZelmSupplierTestResult {
  std::string supplier_id;
  std::optional<std::string> provider_id;
  std::optional<std::string> target_id;
  std::string status;
  std::vector<ZelmSupplierTestCheck> checks;
  ZelmRuntimeStatus runtime;
  std::optional<ZelmResolvedCapability> resolved_capability;
};

// "fail" when any check failed, else "blocked" when any is blocked, else
// "pass" (skipped checks count as passing).
std::string overall_test_status(const std::vector<ZelmSupplierTestCheck>& checks);

// Fails only for an unknown supplier ("supplier `<id>` not found") and for
// a failed save of the outcome.
boost::asio::awaitable<std::expected<ZelmSupplierTestResult, std::string>> test_zelm_supplier(
    const ZelmHost& host, ZelmSupplierTestRequest request);

}  // namespace zazava::zelm_client

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmSupplierTestRequest> {
  using R = zazava::zelm_client::ZelmSupplierTestRequest;
  static constexpr std::string_view name = "ZelmSupplierTestRequest";
  static constexpr auto fields =
      std::tuple{field("supplierId", &R::supplier_id).required(),
                 field("providerId", &R::provider_id), field("includeLive", &R::include_live)};
};

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmSupplierTestCheck> {
  using R = zazava::zelm_client::ZelmSupplierTestCheck;
  static constexpr std::string_view name = "ZelmSupplierTestCheck";
  static constexpr auto fields = std::tuple{field("name", &R::name),
                                            field("status", &R::status),
                                            field("capability", &R::capability),
                                            field("message", &R::message),
                                            field("code", &R::code),
                                            field("detail", &R::detail)};
};

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmSupplierTestResult> {
  using R = zazava::zelm_client::ZelmSupplierTestResult;
  static constexpr std::string_view name = "ZelmSupplierTestResult";
  static constexpr auto fields = std::tuple{
      field("supplierId", &R::supplier_id),
      field("providerId", &R::provider_id),
      field("targetId", &R::target_id),
      field("status", &R::status),
      field("checks", &R::checks),
      field("runtime", &R::runtime),
      field("resolvedCapability", &R::resolved_capability),
  };
};
