#pragma once
// The user-ingress event: every accepted desktop or phone message announced
// on the road of agent events, in the form of an agent notification
// ("zazava/desktop/ingress" or "zazava/mobile/ingress"), so that the journal,
// the turn telemetry and the chat windows see it like the agent's own.

#include <optional>
#include <string>

#include <boost/json/array.hpp>

#include "desktop/agent/turns/turn_app_state.h"

namespace zazava::agent {

inline constexpr std::string_view kDesktopIngress = "zazava/desktop/ingress";
inline constexpr std::string_view kMobileIngress = "zazava/mobile/ingress";

// Image references of the input items: {kind, path} for "localImage" (path),
// "input_image" (image_url) and "image" (url).
boost::json::array collect_input_image_refs(const std::optional<boost::json::array>& input_items);

void emit_mobile_user_ingress(TurnAppState& state, const std::string& workspace_id,
                              const std::string& session_profile_id, const std::string& thread_id,
                              const std::string& text, const boost::json::array& image_refs,
                              std::string_view ingress_method,
                              const std::optional<std::string>& message_id);

}  // namespace zazava::agent
