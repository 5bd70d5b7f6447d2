#pragma once
// What the thread-history commands share: page arguments, the first page of
// a resume, the check of a page answer and the "unsupported protocol" error.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

// "codex_history_protocol_unsupported:{method}:{detail}".
std::string history_protocol_unsupported_error(std::string_view method, std::string_view detail);

// An agent error in an answer as an error text (the protocol error when the
// agent does not know the method); the answer unchanged otherwise.
std::expected<boost::json::value, std::string> map_history_protocol_error(
    std::string_view method, boost::json::value answer);

// excludeTurns and the first page: 100 turns without items (paginated) or 25
// with full items (legacy), newest first.
void apply_resume_history_page(boost::json::object& params, bool paginated);

std::expected<std::string, std::string> parse_thread_history_sort_direction(
    const std::optional<std::string>& text, std::string_view default_direction);
std::expected<std::string, std::string> parse_turn_items_view(
    const std::optional<std::string>& text);

// The answer unchanged when it carries `result.data` as an array.
std::expected<boost::json::value, std::string> require_history_result_data(
    std::string_view method, boost::json::value answer);

bool is_thread_not_found_error(std::string_view error, std::string_view thread_id);

std::vector<std::string> profiles_linked_to_model_provider(
    const std::vector<settings::ProviderProfile>& profiles,
    const std::optional<std::string>& model_provider);

}  // namespace zazava::agent
