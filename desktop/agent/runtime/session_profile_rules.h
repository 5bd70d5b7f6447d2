#pragma once
// Small rules that pick an agent session: the default profile of a
// workspace, the managed account-gateway route, the honoured session profile
// id and the kinds of session keys.

#include <optional>
#include <string>
#include <string_view>

namespace zazava::agent {

inline constexpr std::string_view kDefaultProfileId = "__default__";

// The trimmed requested id when not blank, else the workspace's default
// profile id, else the settings' one (both as stored), else "__default__".
std::string resolve_default_profile_id(std::optional<std::string_view> requested,
                                       const std::optional<std::string>& workspace_default,
                                       const std::optional<std::string>& settings_default);

// True when the route is the managed account gateway.
bool is_managed_gateway_route(std::optional<std::string_view> profile_id,
                              std::optional<std::string_view> supplier_id);

// The requested session profile id trimmed, unless it is absent, blank or
// names the managed account gateway in a short form: then `fallback`.
std::string effective_session_profile_id(std::string_view fallback,
                                         std::optional<std::string_view> requested);

// "detached::..." (after trimming, at least 10 bytes): a broker-hosted session.
bool is_detached_session_key(std::string_view key);

// "attached::tab::X" or "detached::tab::X" after trimming.
bool is_tab_session_key(std::string_view key);

// The registry key of a session: workspace id "::" session profile id.
std::string codex_process_label(std::string_view workspace_id, std::string_view profile_id);

}  // namespace zazava::agent
