#pragma once
// What an "open" may ask the broker to run. The program comes from the
// request, so it is checked against the broker's own reading of the
// settings (the settings' codexBin, the stored workspace's codexBin); the
// plain command "codex" is always allowed. The launch environment may carry
// supplier tokens only. Blocking (SQLite).

#include <expected>
#include <map>
#include <optional>
#include <string>

#include "desktop/agent/session/broker_protocol.h"
#include "desktop/app_state_db/app_state_db.h"

namespace zazava::agent {

// The program the open would run: the entry's codexBin when not blank, else
// default_codex_bin when not blank, else nothing (the command "codex").
std::optional<std::string> requested_codex_program(const BrokerOpenRequest& open);

std::expected<void, std::string> check_codex_program(const app_state::AppStatePool& database,
                                                     const BrokerOpenRequest& open);

// Only names made by provider_token_env_name ("ZAZAVA_PROVIDER_TOKEN_" and
// upper-case letters, digits or "_").
std::expected<void, std::string> check_launch_env(const std::map<std::string, std::string>& env);

}  // namespace zazava::agent
