#pragma once
// Readers and checks of the agent's answers to thread requests: the error
// message of an answer, the new thread's id, the history mode a start or a
// resume confirmed, the service tier an answer reports, and the effective
// runtime written into an answer for the front end.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/agent/telemetry/turn_start_exchange.h"  // thread_id_from_start_response

namespace zazava::agent {

// A JSON whole number that is not negative, else 0 (missing, negative,
// fractional or of another type).
std::uint64_t non_negative_integer(const boost::json::value* value);

// `error.message` when `error` is an object whose `message` is a string.
std::optional<std::string> jsonrpc_error_message(const boost::json::value& answer);

// The agent's refusal of paginated history: code -32600 with its exact text.
bool paginated_history_unsupported_error(const boost::json::value& answer);

// An error answer as the history-protocol error or its message; then
// `result.thread.historyMode` must be the mode asked for.
std::expected<boost::json::value, std::string> parse_thread_start_history_mode(
    boost::json::value answer, bool paginated);
// The start's checks for "thread/resume", and an empty `result.thread.turns`
// (excludeTurns honoured) and an array `result.initialTurnsPage.data`.
std::expected<boost::json::value, std::string> parse_thread_resume_history(
    boost::json::value answer, bool paginated);

// What an answer says of the thread's service tier (`result.thread.serviceTier`,
// else `result.serviceTier`): not reported, reported as none (null or blank),
// or a tier in normal form.
struct ReportedServiceTier {
  bool reported = false;
  std::optional<std::string> tier;
};
ReportedServiceTier response_thread_service_tier(const boost::json::value& answer);

// Writes `model`, `modelProvider`, `reasoningEffort`, `serviceTier` and `cwd`
// into an object `result`, each only when it has a non-blank value.
void annotate_thread_response_runtime(boost::json::value& answer, const SessionRuntime& runtime,
                                      const std::optional<std::string>& effort,
                                      const std::optional<std::string>& service_tier,
                                      const std::optional<std::string>& cwd);

}  // namespace zazava::agent
