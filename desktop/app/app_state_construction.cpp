#include "desktop/app/app_state_construction.h"

#include <system_error>

#include <fmt/format.h>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "common/util/private_folder.h"
#include "desktop/app/legacy_store_files.h"
#include "desktop/app/remote_debugging_port.h"
#include "desktop/app/startup_documents.h"
#include "desktop/app/startup_provider_documents.h"
#include "desktop/app/startup_store_repairs.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/providers/provider_profiles.h"
#include "desktop/providers/thread_routing.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/settings_document.h"

namespace zazava::app {
namespace {

namespace fs = std::filesystem;
using app_state::AppStatePool;

constexpr std::string_view kStateTarget = "zazava_lib::state";
constexpr std::string_view kOpenWorkspaceFlag = "--zazava-open-workspace";

std::string display(const fs::path& path) {
  return text::to_valid_utf8(path.native());
}

void remove_obsolete_resource_overlay(const fs::path& data_dir) {
  const fs::path folder = data_dir / kManagedResourcesFolder;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return;
  auto logger = log::logger(kStateTarget);
  fs::remove_all(folder, error);
  if (error) {
    logger->warn("[zazava updater] failed to remove obsolete resource overlay `{}`: {}",
                 display(folder), error.message());
  } else {
    logger->info("[zazava updater] removed obsolete same-version resource overlay");
  }
}

template <class T>
T loaded_or(StartupDocument<T> document, T fallback) {
  return document.value ? std::move(*document.value) : std::move(fallback);
}

template <class T>
void save_now(const AppStatePool& pool, std::string_view key, const T& value) {
  (void)app_state::save_app_state_document(pool, key, value, static_cast<std::int64_t>(now_ms()));
}

// Step 6.2: display paths without the extended-length prefix; texts of the
// imported threads trimmed. True when a path changed.
bool repair_workspace_paths(WorkspaceMap& workspaces) {
  bool changed = false;
  auto strip = [&](std::string& path) {
    std::string stripped = strip_verbatim_path_prefix(path);
    if (stripped != path) {
      path = std::move(stripped);
      changed = true;
    }
  };
  for (auto& [id, workspace] : workspaces) {
    strip(workspace.path);
    for (auto& thread : workspace.imported_threads) {
      thread.thread_id = std::string(text::trim_white_space(thread.thread_id));
      thread.preview = std::string(text::trim_white_space(thread.preview));
      for (auto* optional : {&thread.name, &thread.model_provider, &thread.forked_from_id}) {
        if (*optional) *optional = text::trim_to_optional(std::string_view(**optional));
      }
      strip(thread.cwd);
      if (thread.path) strip(*thread.path);
    }
  }
  return changed;
}

}  // namespace

std::optional<std::string> parse_workspace_path_argument(std::string_view argument) {
  std::string_view value = text::trim_white_space(argument);
  for (char quote : {'"', '\''}) {
    if (value.size() >= 2 && value.front() == quote && value.back() == quote) {
      value = value.substr(1, value.size() - 2);
    }
  }
  if (value.empty() || (value.size() >= 2 && value.starts_with("--"))) return std::nullopt;
  std::string cleaned = strip_verbatim_path_prefix(value);
  if (cleaned.empty()) return std::nullopt;
  return cleaned;
}

std::vector<std::string> collect_open_workspace_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view argument = text::trim_white_space(args[i]);
    std::optional<std::string> candidate;
    if (argument == kOpenWorkspaceFlag) {
      if (i + 1 >= args.size()) break;
      candidate = parse_workspace_path_argument(args[++i]);
    } else if (argument.starts_with(kOpenWorkspaceFlag) &&
               argument.size() > kOpenWorkspaceFlag.size() &&
               argument[kOpenWorkspaceFlag.size()] == '=') {
      candidate = parse_workspace_path_argument(argument.substr(kOpenWorkspaceFlag.size() + 1));
    }
    if (candidate) paths.push_back(std::move(*candidate));
  }
  return paths;
}

std::expected<std::shared_ptr<AppState>, std::string> new_app_state(const AppStateInputs& inputs) {
  const fs::path& data_dir = inputs.data_dir;
  remove_obsolete_resource_overlay(data_dir);

  const fs::path app_state_path = data_dir / app_state::kAppStateFileName;
  auto opened = app_state::open_app_state_db(app_state_path);
  if (!opened) {
    return std::unexpected(fmt::format("failed to initialize app-state sqlite {}: {}",
                                       display(app_state_path), opened.error()));
  }
  const AppStatePool pool = *opened;

  (void)app_state::import_legacy_json_stores(pool, legacy_import_sources(pool, data_dir));

  // Workspaces and settings.
  WorkspaceMap workspaces = load_workspace_entries(pool).value_or(WorkspaceMap{});
  bool workspaces_changed = repair_workspace_paths(workspaces);

  settings::AppSettings loaded_settings =
      loaded_or(load_startup_document<settings::AppSettings>(
                    pool, settings::kAppSettingsDocumentKey, settings::read_app_settings_json),
                settings::default_app_settings());
  settings::AppSettings app_settings = repair_startup_settings(std::move(loaded_settings));
  const PortSources port_sources =
      process_port_sources(inputs.command_line, app_settings.browser_remote_debugging_port);

  // Status cards.
  auto plugin_store = loaded_or(
      load_startup_document<app_state::StatusCardPluginStore>(pool, "status_card_plugin_store"),
      {});
  auto snapshots = startup_status_card_snapshots(
      loaded_or(load_startup_document<std::vector<app_state::StatusCardRuntimeSnapshot>>(
                    pool, "status_card_runtime_snapshots"),
                {}));

  // Providers, suppliers, and the settings saved back.
  auto providers = loaded_or(load_startup_document<app_state::ProviderStore>(
                                 pool, "provider_store", provider_store_document_reader(pool)),
                             {});
  auto suppliers = loaded_or(load_startup_document<app_state::SupplierStore>(
                                 pool, "supplier_store", supplier_store_document_reader(pool)),
                             {});
  if (repair_provider_stores(providers, suppliers)) {
    save_now(pool, "provider_store", providers);
    save_now(pool, "supplier_store", suppliers);
  }
  providers::sync_settings_provider_profiles(app_settings, providers, suppliers.suppliers);
  (void)settings::save_app_settings_document(pool, app_settings,
                                             static_cast<std::int64_t>(now_ms()));

  // MCP servers and skills.
  auto mcp_loaded = load_startup_document<app_state::McpServerStore>(pool, "mcp_server_store");
  app_state::McpServerStore mcp_servers =
      mcp_loaded.value ? codex_setup::normalize_loaded_mcp_server_store(*mcp_loaded.value)
                       : app_state::McpServerStore{};
  auto skills = repair_skill_settings(loaded_or(
      load_startup_document<app_state::SkillSettingsStore>(pool, "skill_settings_store"), {}));

  // Remote environments, Zelm, the account gateway.
  auto remote = load_startup_document<app_state::RemoteCodexEnvironmentStore>(
      pool, "remote_codex_environment_store");
  app_state::RemoteCodexEnvironmentStore remote_environments;
  if (remote.value) {
    auto normalized = normalize_remote_environment_store(std::move(*remote.value), now_ms());
    if (normalized) {
      remote_environments = std::move(*normalized);
    } else {
      keep_rejected_document(pool, "remote_codex_environment_store", normalized.error());
    }
  }
  auto zelm_loaded = load_startup_document<app_state::ZelmStore>(pool, "zelm_store");
  app_state::ZelmStore zelm_store;
  if (zelm_loaded.value) {
    zelm_store = std::move(*zelm_loaded.value);
  } else if (auto from_file =
                 read_legacy_store_file<app_state::ZelmStore>(data_dir / "zelm-store.json", {})) {
    zelm_store = std::move(*from_file);
  }
  auto account_gateway = loaded_or(load_startup_document<app_state::CodexAccountGatewayStore>(
                                       pool, "codex_account_gateway_store"),
                                   default_account_gateway_store());

  // Risk control and the Vantor instructions.
  auto risk =
      load_startup_document<app_state::RiskControlPolicyStore>(pool, "risk_control_policy_store");
  app_state::RiskControlPolicyStore risk_policies =
      risk.value ? normalize_risk_control_policy_store(std::move(*risk.value), now_ms())
                 : app_state::RiskControlPolicyStore{};
  auto instructions_loaded = load_startup_document<app_state::ModelInstructionsThreadStore>(
      pool, "model_instructions_thread_store");
  app_state::ModelInstructionsThreadStore instructions;
  std::optional<std::string> instructions_error;
  if (instructions_loaded.value) {
    if (auto valid =
            validate_vantor_instructions_configured(*instructions_loaded.value, app_settings);
        valid) {
      instructions = std::move(*instructions_loaded.value);
    } else {
      instructions_error = valid.error();
      keep_rejected_document(pool, "model_instructions_thread_store", valid.error());
    }
  } else if (instructions_loaded.failure) {
    instructions_error = instructions_loaded.failure;
  }

  // Murrel, pet, thread list, tabs, layout.
  auto murrel = loaded_or(load_startup_document<app_state::MurrelStore>(pool, "murrel_store"),
                          app_state::default_murrel_store());
  auto pet = loaded_or(load_startup_document<app_state::PetStore>(pool, "pet_store"),
                       app_state::default_pet_store());
  auto thread_list = loaded_or(
      load_startup_document<app_state::ThreadListCacheStore>(pool, "thread_list_cache"), {});
  auto chat_tabs = loaded_or(
      load_startup_document<app_state::PersistedChatTabsState>(pool, "persisted_chat_tabs"), {});
  auto layout =
      loaded_or(load_startup_document<app_state::WindowLayoutStore>(pool, "window_layout"), {});
  ensure_main_window_layout(layout, now_ms());

  // The Symphony database.
  const fs::path symphony_path = data_dir / symphony::kSymphonyFileName;
  auto symphony_pool = symphony::open_symphony_db(symphony_path);
  if (!symphony_pool) {
    return std::unexpected(fmt::format("failed to initialize Symphony sqlite {}: {}",
                                       display(symphony_path), symphony_pool.error()));
  }

  // Thread routes and access modes, then the cross-store repair.
  app_state::ThreadRoutingStore routes =
      load_thread_routing_store(pool).value_or(app_state::ThreadRoutingStore{});
  if (routes.routes.empty()) {
    routes.routes = derive_thread_routes_from_workspaces(workspaces, providers.providers);
  }
  workspaces_changed |= providers::normalize_thread_routing_store(
      routes.routes, providers::known_provider_ids(providers.providers),
      providers::known_supplier_ids(suppliers.suppliers));
  app_state::ThreadAccessStore access =
      load_thread_access_store(pool).value_or(app_state::ThreadAccessStore{});
  workspaces_changed |=
      prune_stale_store_references(workspaces, providers::known_provider_ids(providers.providers));
  if (workspaces_changed) {
    for (const auto& [id, workspace] : workspaces) {
      (void)upsert_workspace_and_thread_rows(pool, workspace, routes, access);
    }
  }

  const fs::path cache_dir = data_dir / kStatusCardPluginCacheFolder;
  if (auto made = ensure_private_dir(cache_dir); !made) {
    log::logger(kStateTarget)->warn("[zazava status-card] {}", made.error());
  }

  auto state = std::make_shared<AppState>(pool, std::move(*symphony_pool), std::move(app_settings));
  state->data_dir = data_dir;
  state->resource_dir = inputs.resource_dir;
  state->status_card_plugin_cache_dir = cache_dir;
  state->workspace_entries.replace(std::move(workspaces));
  state->status_card_plugins.replace(std::move(plugin_store));
  state->status_card_snapshots.replace(std::move(snapshots));
  state->provider_definitions.replace(std::move(providers));
  state->supplier_definitions.replace(std::move(suppliers));
  state->mcp_servers.replace(std::move(mcp_servers));
  state->skill_settings.replace(std::move(skills));
  state->remote_environments.replace(std::move(remote_environments));
  state->zelm_state->replace(std::move(zelm_store));
  state->account_gateway.replace(std::move(account_gateway));
  state->risk_control_policies.replace(std::move(risk_policies));
  state->vantor_instructions.replace(std::move(instructions));
  state->vantor_instructions_error.replace(std::move(instructions_error));
  state->murrel_state.replace(std::move(murrel));
  state->pet_state.replace(std::move(pet));
  state->thread_list.replace(std::move(thread_list));
  state->thread_routes.replace(std::move(routes));
  state->thread_access.replace(std::move(access));
  state->chat_tabs.replace(std::move(chat_tabs));
  state->layout.replace(std::move(layout));
  {
    auto pending = state->pending_workspace_open_paths.lock();
    for (auto& path : collect_open_workspace_arguments(inputs.command_line)) {
      pending->push_back(std::move(path));
    }
  }
  state->ui_remote_debugging_port = explicit_remote_debugging_port(port_sources);
  state->browser_remote_debugging_port =
      state->ui_remote_debugging_port ? state->ui_remote_debugging_port : pick_free_loopback_port();
  return state;
}

}  // namespace zazava::app
