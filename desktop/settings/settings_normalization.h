#pragma once

// Repairs settings records into canonical form instead of refusing them.

#include <string>
#include <string_view>

#include "desktop/settings/app_settings.h"

namespace zazava::settings {

// Every record the front end sends passes through this before it becomes
// current: closed sets of texts compared trimmed and ASCII-lower-cased, with
// a fallback for anything else; numbers snapped or clamped into range
// (non-finite ones replaced); shortcuts, the relay endpoint and the panel tab
// and onboarding lists brought into canonical form; optional texts trimmed,
// blank ones dropped. Pure: no lock, no side effect; running it on its own
// result changes nothing.
AppSettings normalize_app_settings(AppSettings settings);

// "full-access" and "read-only" (trimmed, ASCII case ignored) stay; anything
// else is "default".
std::string normalize_thread_access_mode(std::string_view mode);

// "attached" and "detached" (trimmed, ASCII case ignored) stay; anything else
// is "auto".
std::string normalize_terminal_runtime_mode(std::string_view mode);

// The corrections start-up makes to the stored record it loads (not the whole
// normalisation): a relay endpoint that does not validate becomes the default
// one; a record whose LAN preference was never initialised gets LAN access on;
// the thread access and terminal modes are normalised; an absent voice model
// becomes "contextual".
AppSettings apply_startup_corrections(AppSettings settings);

}  // namespace zazava::settings
