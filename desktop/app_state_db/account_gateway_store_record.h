#pragma once

// The account gateway's settings (document codex_account_gateway_store),
// owned by the account gateway supervisor; its JSON form is fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "common/json/record.h"

namespace zazava::app_state {

inline constexpr std::string_view kManagedGatewaySupplierId = "managed-codex-account-gateway";
inline constexpr std::string_view kManagedGatewayProviderId =
    "managed-codex-account-gateway-provider";
inline constexpr std::string_view kAccountGatewayDisplayName = "内置账号网关";

struct CodexAccountGatewayStore {
  bool enabled = false;
  bool auto_start = false;
  std::string managed_supplier_id{kManagedGatewaySupplierId};
  std::string display_name{kAccountGatewayDisplayName};
  std::optional<std::string> data_dir;
  std::optional<std::string> db_path;
  std::optional<std::string> token_file_path;
  std::optional<std::string> last_bound_base_url;
  std::optional<std::uint16_t> preferred_port;
  std::optional<std::string> api_key_id;
  std::optional<std::string> imported_cli_proxy_auth_dir;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const CodexAccountGatewayStore&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::CodexAccountGatewayStore> {
  using R = zazava::app_state::CodexAccountGatewayStore;
  static constexpr std::string_view name = "CodexAccountGatewayStore";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled),
      field("autoStart", &R::auto_start),
      field("managedSupplierId", &R::managed_supplier_id),
      field("displayName", &R::display_name),
      field("dataDir", &R::data_dir),
      field("dbPath", &R::db_path),
      field("tokenFilePath", &R::token_file_path),
      field("lastBoundBaseUrl", &R::last_bound_base_url),
      field("preferredPort", &R::preferred_port),
      field("apiKeyId", &R::api_key_id),
      field("importedCliProxyAuthDir", &R::imported_cli_proxy_auth_dir),
      field("createdAtMs", &R::created_at_ms),
      field("updatedAtMs", &R::updated_at_ms),
  };
};
