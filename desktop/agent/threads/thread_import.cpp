#include "desktop/agent/threads/thread_import.h"

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/threads/rollout_readers.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_history.h"
#include "desktop/agent/threads/thread_lookup.h"
#include "desktop/app_state_db/workspace_paths.h"
#include "desktop/codex_setup/blocking_call.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kUntitledThread = "未命名线程";

std::optional<std::string> string_member(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

}  // namespace

boost::asio::awaitable<std::expected<ThreadImportResolution, std::string>> resolve_thread_import(
    ThreadAppState& state, std::string thread_id, std::optional<std::string> profile_id) {
  const std::string id(text::trim_white_space(thread_id));
  if (id.empty()) co_return std::unexpected(std::string("thread id is required"));
  const auto settings = state.settings.current();
  auto answer = co_await read_thread_without_turns(state, id);
  if (!answer) co_return std::unexpected(answer.error());
  if (auto message = jsonrpc_error_message(*answer)) co_return std::unexpected(*message);
  const auto* result = answer->is_object() ? answer->get_object().if_contains("result") : nullptr;
  const auto* thread_value =
      result && result->is_object() ? result->get_object().if_contains("thread") : nullptr;
  if (thread_value == nullptr || !thread_value->is_object()) {
    co_return std::unexpected(std::string("thread/read response missing result.thread"));
  }
  const auto& thread = thread_value->get_object();
  auto listed_id = string_member(thread, "id");
  if (!listed_id || text::trim_white_space(*listed_id).empty()) {
    co_return std::unexpected(std::string("thread/read response missing thread.id"));
  }
  auto cwd = string_member(thread, "cwd");
  if (!cwd || text::trim_white_space(*cwd).empty()) {
    co_return std::unexpected(std::string("thread/read response missing thread.cwd"));
  }

  ThreadImportResolution resolution;
  resolution.thread_id = *listed_id;
  resolution.cwd = app_state::strip_verbatim_path_prefix(*cwd);
  const std::string cwd_key = app_state::normalize_path_key(resolution.cwd);
  {
    auto workspaces = state.workspaces.lock();
    const app_state::WorkspaceEntry* match = nullptr;
    for (const auto& [key, workspace] : *workspaces) {
      for (const auto& imported : workspace.imported_threads) {
        if (imported.thread_id == resolution.thread_id) {
          match = &workspace;
          resolution.already_imported = true;
          break;
        }
      }
      if (match != nullptr) break;
    }
    if (match == nullptr) {
      for (const auto& [key, workspace] : *workspaces) {
        if (app_state::normalize_path_key(workspace.path) == cwd_key) {
          match = &workspace;
          break;
        }
      }
    }
    if (match != nullptr) {
      resolution.existing_workspace_id = match->id;
      resolution.existing_workspace_name = match->name;
      for (const auto& preference : match->thread_profile_preferences) {
        if (preference.thread_id != resolution.thread_id) continue;
        const bool usable =
            preference.profile_id == kDefaultProfileId ||
            std::any_of(settings.provider_profiles.begin(), settings.provider_profiles.end(),
                        [&](const auto& profile) { return profile.id == preference.profile_id; });
        if (usable) resolution.preferred_profile_id = preference.profile_id;
        break;
      }
    }
  }
  resolution.preview = string_member(thread, "preview").value_or(std::string(kUntitledThread));
  resolution.name = string_member(thread, "name");
  if (auto path = string_member(thread, "path"))
    resolution.path = app_state::strip_verbatim_path_prefix(*path);
  resolution.model_provider = string_member(thread, "modelProvider");
  resolution.created_at = non_negative_integer(thread.if_contains("createdAt"));
  resolution.updated_at = non_negative_integer(thread.if_contains("updatedAt"));
  if (resolution.path && !text::trim_white_space(*resolution.path).empty()) {
    auto blocking_work = [path = resolution.path] {
      return read_rollout_fork_metadata(path).forked_from_id;
    };
    resolution.forked_from_id =
        co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
  }
  resolution.lookup_profile_id = profile_id && !text::trim_white_space(*profile_id).empty()
                                     ? *profile_id
                                     : std::string(kDefaultProfileId);
  resolution.matched_profile_ids =
      profiles_linked_to_model_provider(settings.provider_profiles, resolution.model_provider);
  co_return resolution;
}

}  // namespace zazava::agent
