#include "desktop/agent/threads/thread_listing.h"

#include "common/text/unicode_text.h"
#include "desktop/agent/threads/thread_enrichment.h"
#include "desktop/agent/threads/thread_list_assembly.h"
#include "desktop/agent/threads/thread_list_cache.h"
#include "desktop/agent/threads/thread_lookup.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/codex_setup/blocking_call.h"
#include "desktop/symphony/symphony_roots.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kMissingResult = "thread/list response missing result";

// The page as the front end gets it, or none when the answer has no result.
std::optional<boost::json::value> page_from_answer(const boost::json::value& answer) {
  const auto* object = answer.if_object();
  const auto* result = object ? object->if_contains("result") : nullptr;
  if (result == nullptr || !result->is_object()) return std::nullopt;
  boost::json::array data;
  if (const auto* listed = result->get_object().if_contains("data"); listed && listed->is_array())
    data = listed->get_array();
  boost::json::value cursor = nullptr;
  if (const auto* next = result->get_object().if_contains("nextCursor");
      next && next->is_string() && !text::trim_white_space(next->get_string()).empty())
    cursor = next->get_string();
  return boost::json::value{
      {"result", boost::json::object{{"data", std::move(data)}, {"nextCursor", cursor}}}};
}

}  // namespace

boost::asio::awaitable<std::expected<boost::json::value, std::string>> list_threads(
    ThreadAppState& state, std::string workspace_id, std::optional<std::string> cursor,
    std::optional<std::uint32_t> limit) {
  auto workspace = find_workspace(state, workspace_id);
  if (!workspace) co_return std::unexpected(std::string("workspace not found"));
  auto lookup = co_await open_thread_lookup_session(state);
  if (!lookup) co_return std::unexpected(lookup.error());
  auto answer =
      co_await request_thread_list_page(lookup->session, std::move(cursor), limit, workspace->path);
  co_await release_lookup_session(std::move(*lookup));
  if (!answer) co_return std::unexpected(answer.error());
  auto listing = page_from_answer(*answer);
  if (!listing) co_return std::unexpected(std::string(kMissingResult));

  if (auto forks = co_await attach_fork_metadata(state, workspace_id, *listing); !forks)
    co_return std::unexpected(forks.error());

  struct Known {
    std::vector<app_state::WorkspaceThreadView> views;
    symphony::SymphonyStoreView symphony;
  };
  auto blocking_work = [&state, workspace_id]() -> std::expected<Known, std::string> {
    auto views = app_state::list_workspace_thread_views(state.app_state_db, workspace_id);
    if (!views) return std::unexpected(views.error());
    auto store = symphony::load_symphony_store(state.symphony_db);
    if (!store) return std::unexpected(store.error());
    return Known{std::move(*views), std::move(*store)};
  };
  auto known = co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
  if (!known) co_return std::unexpected(known.error());
  assemble_thread_list(*listing, known->views, thread_symphony_info(known->symphony, workspace_id),
                       workspace_id);
  // Message counts read the rollout files.
  auto blocking_work2 =
      [listing = std::move(*listing)]() mutable -> std::expected<boost::json::value, std::string> {
    attach_rollout_message_summaries(listing);
    return std::move(listing);
  };
  co_return co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work2));
}

}  // namespace zazava::agent
