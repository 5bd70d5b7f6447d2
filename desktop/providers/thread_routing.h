#pragma once
// Keeping the thread routing store clean: the lenient repair run at start-up
// and after provider or supplier changes, the strict check of a new list
// sent by the front end, and the field rules both share.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/providers/provider_ids.h"

namespace zazava::providers {

using app_state::ThreadRoutingEntry;

// "fast"/"priority" -> "fast", "scale"/"flex" -> "scale", "default"; blank
// gives none; anything else "thread routing service tier 非法: {}".
std::expected<std::optional<std::string>, std::string> normalize_routing_service_tier(
    const std::optional<std::string>& tier);

// Only "codex" (after trimming, case counts); blank gives none.
std::expected<std::optional<std::string>, std::string> normalize_routing_override(
    const std::optional<std::string>& override_text);

// Rewrites a route of the account gateway (by provider, reserved name or
// gateway supplier label) into its canonical ids; true when that changed it.
bool canonicalize_managed_route(ThreadRoutingEntry& entry);

bool is_known_provider_id(const IdSet& known, std::string_view id);
bool is_known_supplier_id(const IdSet& known, std::string_view id);

// Repairs the list in place: bad tiers and overrides cleared, unusable and
// repeated entries dropped (the first of a pair stays), newest first. True
// when anything changed.
bool normalize_thread_routing_store(std::vector<ThreadRoutingEntry>& routes,
                                    const IdSet& known_providers, const IdSet& known_suppliers);

// The cleaned list, newest first, or the first broken rule.
std::expected<std::vector<ThreadRoutingEntry>, std::string> validate_thread_routing_store(
    std::vector<ThreadRoutingEntry> routes, const IdSet& known_providers,
    const IdSet& known_suppliers);

}  // namespace zazava::providers
