#pragma once
// Paging through a thread's history on the session that serves it: turns,
// items (of the thread or of one turn) and search occurrences, each a strict
// wrapper of one paginated agent method; and the thread's runtime status.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

inline constexpr std::uint32_t kHistoryPageMax = 100;

struct TurnPageRequest {
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> sort_direction;
  std::optional<std::string> items_view;
};
struct ItemPageRequest {
  std::optional<std::string> turn_id;
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> sort_direction;
};
struct SearchPageRequest {
  std::string search_term;
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> limit;
};

// The given limit (or the default), at least 1 and at most 100.
std::uint32_t history_page_limit(std::optional<std::uint32_t> limit, std::uint32_t fallback);

boost::asio::awaitable<std::expected<boost::json::value, std::string>> list_thread_turns(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route,
    TurnPageRequest page);
boost::asio::awaitable<std::expected<boost::json::value, std::string>> list_thread_items(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route,
    ItemPageRequest page);
boost::asio::awaitable<std::expected<boost::json::value, std::string>> search_thread_occurrences(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route,
    SearchPageRequest page);

// "thread/read" without turns; the answer as the agent gave it.
boost::asio::awaitable<std::expected<boost::json::value, std::string>> read_thread_runtime_status(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route);

}  // namespace zazava::agent
