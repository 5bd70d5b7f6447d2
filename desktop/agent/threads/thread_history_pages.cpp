#include "desktop/agent/threads/thread_history_pages.h"

#include <algorithm>

#include "common/text/unicode_text.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/thread_history.h"

namespace zazava::agent {
namespace {

constexpr std::uint32_t kTurnsDefault = 25;
constexpr std::uint32_t kItemsDefault = 100;
constexpr std::uint32_t kSearchDefault = 50;

boost::json::value text_or_null(const std::optional<std::string>& text) {
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> send_page(
    SessionPtr session, std::string method, boost::json::object params) {
  auto answer = co_await send_session_request(std::move(session), method, std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  co_return require_history_result_data(method, std::move(*answer));
}

}  // namespace

std::uint32_t history_page_limit(std::optional<std::uint32_t> limit, std::uint32_t fallback) {
  return std::clamp<std::uint32_t>(limit.value_or(fallback), 1, kHistoryPageMax);
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> list_thread_turns(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route,
    TurnPageRequest page) {
  auto session = co_await state.sessions.session_for_thread_history(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  auto direction = parse_thread_history_sort_direction(page.sort_direction, "desc");
  if (!direction) co_return std::unexpected(direction.error());
  auto view = parse_turn_items_view(page.items_view);
  if (!view) co_return std::unexpected(view.error());
  boost::json::object params{{"threadId", thread_id},
                             {"cursor", text_or_null(page.cursor)},
                             {"limit", history_page_limit(page.limit, kTurnsDefault)},
                             {"sortDirection", *direction},
                             {"itemsView", *view}};
  co_return co_await send_page(*session, "thread/turns/list", std::move(params));
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> list_thread_items(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route,
    ItemPageRequest page) {
  auto session = co_await state.sessions.session_for_thread_history(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  auto direction = parse_thread_history_sort_direction(page.sort_direction, "asc");
  if (!direction) co_return std::unexpected(direction.error());
  boost::json::object params{{"threadId", thread_id},
                             {"turnId", text_or_null(page.turn_id)},
                             {"cursor", text_or_null(page.cursor)},
                             {"limit", history_page_limit(page.limit, kItemsDefault)},
                             {"sortDirection", *direction}};
  co_return co_await send_page(*session, "thread/items/list", std::move(params));
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> search_thread_occurrences(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route,
    SearchPageRequest page) {
  const std::string term(text::trim_white_space(page.search_term));
  if (term.empty())
    co_return std::unexpected(std::string("thread history search term is required"));
  auto session = co_await state.sessions.session_for_thread_history(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  boost::json::object params{{"threadId", thread_id},
                             {"searchTerm", term},
                             {"cursor", text_or_null(page.cursor)},
                             {"limit", history_page_limit(page.limit, kSearchDefault)}};
  co_return co_await send_page(*session, "thread/searchOccurrences", std::move(params));
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> read_thread_runtime_status(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, RouteRequest route) {
  auto session = co_await state.sessions.session_for_thread_history(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  boost::json::object params{{"threadId", thread_id}, {"includeTurns", false}};
  auto answer = co_await send_app_server_request(*session, "thread/read", std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  co_return std::move(*answer);
}

}  // namespace zazava::agent
