// What a thread now runs with, recorded after the agent took it up: the
// routing store, the workspace's profile preference for the thread, and the
// route and service-tier columns of its membership row.

#include <algorithm>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/runtime/service_tiers.h"
#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/app_state_db/thread_route_columns.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::workspaces {
namespace {

// Stamps the entry, replaces the thread's former entries and keeps the list
// newest first.
void upsert_thread_runtime_record(std::vector<app_state::ThreadRoutingEntry>& routes,
                                  app_state::ThreadRoutingEntry entry) {
  entry.updated_at = now_ms();
  std::erase_if(routes, [&](const auto& item) {
    return item.workspace_id == entry.workspace_id && item.thread_id == entry.thread_id;
  });
  routes.push_back(std::move(entry));
  std::ranges::stable_sort(
      routes, [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
}

}  // namespace

Task<> Workspaces::persist_thread_runtime_preference(
    std::string workspace_id, std::string thread_id, agent::SessionRuntime runtime,
    std::optional<std::string> model, std::optional<std::optional<std::string>> reasoning_effort,
    std::optional<std::optional<std::string>> service_tier) {
  // One job in the workspace's turn, from the reads of what is stored to the
  // last column write: a route written by another change of this workspace
  // cannot come in between.
  auto persist = [this, workspace_id = std::move(workspace_id), thread_id = std::move(thread_id),
                  runtime = std::move(runtime), model = std::move(model), reasoning_effort,
                  service_tier]() -> Outcome {
    const auto turn = stores_.records.take_turn(workspace_id);
    const auto& db = stores_.db;
    std::optional<std::string> stored_tier;
    if (!service_tier) {
      auto tier = app_state::load_workspace_thread_service_tier(db, workspace_id, thread_id);
      if (!tier) return std::unexpected(std::move(tier.error()));
      stored_tier = agent::normalize_service_tier(*tier);
    }
    std::optional<std::string> stored_effort;
    if (!reasoning_effort) {
      auto route = app_state::load_workspace_thread_runtime_route(db, workspace_id, thread_id);
      if (!route) return std::unexpected(std::move(route.error()));
      if (*route) stored_effort = agent::lowercase_trimmed((*route)->route_reasoning_effort);
    }

    const bool names_provider_and_supplier = runtime.provider_id && runtime.supplier_id;
    std::optional<std::string> chosen_model =
        model ? text::trim_to_optional(std::string_view(*model)) : std::nullopt;
    std::optional<std::string> effort;
    std::optional<std::string> tier;
    bool routes_changed = false;
    {
      auto store = stores_.thread_routes.lock();
      const auto existing = agent::find_thread_route_entry(store->routes, workspace_id, thread_id);
      if (reasoning_effort) {
        effort = agent::lowercase_trimmed(*reasoning_effort);
      } else {
        effort = existing ? agent::lowercase_trimmed(existing->reasoning_effort) : std::nullopt;
        if (!effort) effort = stored_effort;
      }
      if (service_tier) {
        tier = agent::normalize_service_tier(*service_tier);
      } else {
        tier = existing ? agent::normalize_service_tier(existing->service_tier) : std::nullopt;
        if (!tier) tier = stored_tier;
      }
      if (tier && !agent::model_catalog_supports_fast_tier(*tier, runtime, chosen_model)) {
        tier.reset();
      }
      if (names_provider_and_supplier) {
        app_state::ThreadRoutingEntry entry;
        entry.thread_id = thread_id;
        entry.workspace_id = workspace_id;
        entry.provider_id = *runtime.provider_id;
        entry.supplier_id = *runtime.supplier_id;
        entry.session_profile_id = runtime.route_key;
        entry.model_id = chosen_model;
        entry.reasoning_effort = effort;
        entry.service_tier = tier;
        entry.real_provider_override = runtime.real_provider_override;
        upsert_thread_runtime_record(store->routes, std::move(entry));
        routes_changed = true;
      } else {
        routes_changed = std::erase_if(store->routes, [&](const auto& item) {
                           return item.workspace_id == workspace_id && item.thread_id == thread_id;
                         }) > 0;
      }
    }
    // The thread's profile preference gives way to the route it now runs with.
    WorkspaceChange drop_preference = [&](app_state::WorkspaceEntry& entry) -> Outcome {
      std::erase_if(entry.thread_profile_preferences,
                    [&](const auto& item) { return item.thread_id == thread_id; });
      return {};
    };
    auto written = stores_.records.update(turn, drop_preference,
                                          routes_changed ? WriteWhen::always : WriteWhen::changed);
    // An unregistered workspace has no record to write; its thread's columns
    // are still kept.
    if (!written && find_workspace(workspace_id)) return std::unexpected(written.error());

    app_state::ThreadRuntimeRouteColumns columns;
    if (names_provider_and_supplier || chosen_model || effort) {
      columns.provider_id = runtime.provider_id ? runtime.provider_id : runtime.profile.id;
      if (names_provider_and_supplier) columns.supplier_id = runtime.supplier_id;
      columns.session_profile_id = runtime.route_key;
      columns.model_id = chosen_model;
      columns.reasoning_effort = effort;
      columns.real_provider_override = runtime.real_provider_override;
    }
    auto route_written =
        app_state::set_workspace_thread_runtime_route(db, workspace_id, thread_id, columns);
    if (!route_written) return route_written;
    return app_state::set_workspace_thread_service_tier(db, workspace_id, thread_id, tier);
  };
  co_return co_await run_blocking(std::move(persist));
}

}  // namespace zazava::workspaces
