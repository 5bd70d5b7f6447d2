#pragma once
// The front end's provider, supplier, routing and profile commands. Each is
// a plain function that blocks (locks, SQLite, files): run it on the
// blocking pool (register_provider_commands does).
//
// Stores, settings and documents change under settings_update_lock (the
// settings' write lock) in the commands that replace providers, suppliers
// or profiles; the routing and preference commands do not take it. The
// documents one command saves go in one transaction.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "desktop/app_state_db/answer_records.h"
#include "desktop/providers/bundle_import.h"
#include "desktop/providers/provider_state.h"
#include "desktop/workspaces/workspace_records.h"

namespace zazava::providers {

app_state::ProviderStore get_provider_store(ProviderCommandServices& services);
std::expected<app_state::ProviderStore, std::string> update_provider_store(
    ProviderCommandServices& services, app_state::ProviderStore store);

app_state::SupplierStore get_supplier_store(ProviderCommandServices& services);
std::expected<app_state::SupplierStore, std::string> update_supplier_store(
    ProviderCommandServices& services, app_state::SupplierStore store);

std::expected<ProviderSupplierImportResult, std::string> import_provider_supplier_bundle(
    ProviderCommandServices& services, ProviderSupplierImportInput input);

// Adds (or, for the same script, updates) a launch profile; answers the
// whole settings record.
std::expected<settings::AppSettings, std::string> import_provider_profile(
    ProviderCommandServices& services, const std::string& script_path);

app_state::ThreadRoutingStore get_thread_routing_store(ProviderCommandServices& services);
std::expected<app_state::ThreadRoutingStore, std::string> update_thread_routing_store(
    ProviderCommandServices& services, app_state::ThreadRoutingStore store);
std::expected<void, std::string> set_thread_service_tier_preference(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::string& thread_id, const std::optional<std::string>& service_tier);

std::expected<void, std::string> set_thread_default_profile(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::string& thread_id, const std::optional<std::string>& profile_id);
std::expected<workspaces::WorkspaceInfo, std::string> set_workspace_default_profile(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::optional<std::string>& profile_id);
std::expected<workspaces::WorkspaceInfo, std::string> set_workspace_thread_pinned(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::string& thread_id, bool pinned);
std::expected<void, std::string> register_imported_thread(
    ProviderCommandServices& services, const std::string& workspace_id,
    app_state::ImportedThreadEntry thread, const std::optional<std::string>& profile_id);

// A random version-4 UUID in its 36-character lower-case form.
std::string random_uuid_v4();

}  // namespace zazava::providers
