#pragma once
// Fixed ids and names of the built-in account gateway, the tests that keep
// user records from posing as it, and the sets of known provider and
// supplier ids that thread routes are checked against.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_state_db/account_gateway_store_record.h"
#include "desktop/app_state_db/provider_records.h"

namespace zazava::providers {

using app_state::kManagedGatewayProviderId;
using app_state::kManagedGatewaySupplierId;

inline constexpr std::string_view kDefaultProfileId = "__default__";
// Reserved for the gateway as a provider name or id (ASCII case ignored).
inline constexpr std::string_view kReservedGatewayName = "accountgateway";
inline constexpr std::string_view kManagedGatewayProviderName = "AccountGateway";
inline constexpr std::string_view kManagedGatewayProviderDescription =
    "Managed by Zazava Account Gateway.";

using IdSet = std::set<std::string, std::less<>>;

// The trimmed text is one of the gateway's four display labels, exactly.
bool is_builtin_gateway_label(std::string_view text);

// `text` equals "accountgateway" with ASCII letters compared without case.
bool is_reserved_gateway_name(std::string_view text);

// "managed::{provider}::{supplier}".
std::string managed_session_profile_id(std::string_view provider_id, std::string_view supplier_id);

// The session profile id of the account-gateway route.
std::string managed_gateway_session_profile_id();

// An id that can stand as one segment of the agent's configuration key path
// (`model_providers.<id>.name`): ASCII letters, digits, "_" and "-", not
// empty. Any other character ("." or "=" above all) would let an id reach
// other configuration keys.
bool is_config_key_safe_id(std::string_view id);

// ASCII letters (lower-cased) and digits of `text`, every run of other
// characters as one "-", without "-" at either end; `fallback` when nothing
// is left. Names files and ids after labels.
std::string ascii_slug(std::string_view text, std::string_view fallback);

// The ids of the records, untrimmed, plus the gateway's own id.
IdSet known_provider_ids(const std::vector<app_state::ProviderDefinition>& providers);
IdSet known_supplier_ids(const std::vector<app_state::SupplierDefinition>& suppliers);

}  // namespace zazava::providers
