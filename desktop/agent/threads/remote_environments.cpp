#include "desktop/agent/threads/remote_environments.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <boost/url/parse.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/codex_setup/blocking_call.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kGlobalWorkspace = "global";
constexpr std::int64_t kConnectTimeoutMs = 10'000;

std::string string_member(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value != nullptr && value->is_string() ? std::string(value->get_string()) : std::string();
}

std::optional<RemoteEnvironmentProfile> find_profile(
    const app_state::RemoteCodexEnvironmentStore& store, std::string_view id) {
  for (const auto& object : store.profiles) {
    auto profile = remote_profile_from_json(object);
    if (profile.id == id) return profile;
  }
  return std::nullopt;
}

// A remote folder written as a file URI is handed on as its path.
std::expected<std::string, std::string> decode_remote_cwd(const std::string& cwd) {
  if (!cwd.starts_with("file:")) return cwd;
  auto parsed = boost::urls::parse_uri(cwd);
  if (!parsed) return std::unexpected(fmt::format("has an invalid file URI: {}", cwd));
  return std::string(parsed->path());
}

std::expected<void, std::string> save_store(ThreadAppState& state,
                                            const app_state::RemoteCodexEnvironmentStore& store) {
  return app_state::save_app_state_document(state.app_state_db, kRemoteEnvironmentStoreDocument,
                                            store, static_cast<std::int64_t>(now_ms()));
}

std::vector<app_state::RemoteCodexThreadAttachment> attachments_for(
    std::string_view thread_id, const std::vector<RemoteEnvironmentProfile>& profiles) {
  const std::uint64_t now = now_ms();
  std::vector<app_state::RemoteCodexThreadAttachment> attachments;
  for (const auto& profile : profiles) {
    app_state::RemoteCodexThreadAttachment attachment;
    attachment.thread_id = std::string(thread_id);
    attachment.profile_id = profile.id;
    attachment.environment_id = profile.environment_id;
    attachment.cwd = profile.remote_cwd;
    attachment.enabled = true;
    attachment.pending_state = "active";
    attachment.confirmed_at = now;
    attachment.attached_at = now;
    attachment.last_used_at = now;
    attachments.push_back(std::move(attachment));
  }
  return attachments;
}

}  // namespace

RemoteEnvironmentProfile remote_profile_from_json(const boost::json::object& object) {
  RemoteEnvironmentProfile profile;
  profile.id = string_member(object, "id");
  profile.workspace_id = string_member(object, "workspaceId");
  const auto* enabled = object.if_contains("enabled");
  profile.enabled = enabled != nullptr && enabled->is_bool() && enabled->get_bool();
  profile.environment_id = string_member(object, "environmentId");
  profile.exec_server_url = string_member(object, "execServerUrl");
  profile.remote_cwd = string_member(object, "remoteCwd");
  profile.mode = string_member(object, "mode");
  return profile;
}

std::expected<std::vector<RemoteEnvironmentProfile>, std::string> require_enabled_remote_profile(
    const app_state::RemoteCodexEnvironmentStore& store, std::string_view workspace_id,
    const std::vector<std::string>& profile_ids) {
  if (profile_ids.size() > kMaxThreadEnvironments) {
    return std::unexpected(fmt::format(
        "at most {} execution environments can be attached to a thread", kMaxThreadEnvironments));
  }
  std::vector<RemoteEnvironmentProfile> profiles;
  std::set<std::string> seen;
  for (const auto& raw : profile_ids) {
    const std::string id(text::trim_white_space(raw));
    if (id.empty() || !seen.insert(text::to_ascii_lower(id)).second) continue;
    auto profile = find_profile(store, id);
    if (!profile) {
      return std::unexpected(
          fmt::format("remote Codex environment profile `{}` was not found", id));
    }
    if (profile->workspace_id != kGlobalWorkspace && profile->workspace_id != workspace_id) {
      return std::unexpected(
          fmt::format("remote Codex environment profile `{}` belongs to another workspace", id));
    }
    if (!profile->enabled) {
      return std::unexpected(fmt::format("remote Codex environment profile `{}` is disabled", id));
    }
    profiles.push_back(std::move(*profile));
  }
  return profiles;
}

std::vector<RemoteEnvironmentProfile> remote_environment_ids_for_thread(
    const app_state::RemoteCodexEnvironmentStore& store, std::string_view workspace_id) {
  std::vector<RemoteEnvironmentProfile> profiles;
  for (const auto& defaults : store.workspace_defaults) {
    if (defaults.workspace_id != workspace_id) continue;
    for (const auto& id : defaults.profile_ids) {
      if (auto profile = find_profile(store, id)) profiles.push_back(std::move(*profile));
    }
    break;
  }
  return profiles;
}

std::vector<RemoteEnvironmentProfile> resolve_thread_remote_environments(
    ThreadAppState& state, std::string_view workspace_id,
    std::optional<std::string_view> thread_id) {
  const auto store = state.remote_environments.copy();
  if (!thread_id) return remote_environment_ids_for_thread(store, workspace_id);
  std::vector<RemoteEnvironmentProfile> profiles;
  for (const auto& attachment : store.thread_attachments) {
    if (attachment.thread_id != *thread_id || !attachment.enabled) continue;
    if (auto profile = find_profile(store, attachment.profile_id))
      profiles.push_back(std::move(*profile));
  }
  return profiles;
}

std::expected<boost::json::array, std::string> build_remote_thread_environment(
    std::string_view local_cwd, const std::vector<RemoteEnvironmentProfile>& profiles) {
  boost::json::array environments;
  environments.push_back(boost::json::object{{"environmentId", "local"}, {"cwd", local_cwd}});
  for (const auto& profile : profiles) {
    auto cwd = decode_remote_cwd(profile.remote_cwd);
    if (!cwd) return std::unexpected(fmt::format("profile `{}` {}", profile.id, cwd.error()));
    environments.push_back(
        boost::json::object{{"environmentId", profile.environment_id}, {"cwd", *cwd}});
  }
  return environments;
}

boost::asio::awaitable<std::expected<void, std::string>> register_remote_environments(
    std::string workspace_id, SessionPtr session, std::vector<RemoteEnvironmentProfile> profiles) {
  for (const auto& profile : profiles) {
    if (profile.mode == "ssh") {
      co_return std::unexpected(fmt::format(
          "remote Codex profile `{}` needs an SSH exec server, which this program cannot start",
          profile.id));
    }
    if (profile.mode != "external") {
      co_return std::unexpected(fmt::format("remote Codex profile `{}` has unsupported mode {}",
                                            profile.id, profile.mode));
    }
    log::logger("zazava_lib::codex")
        ->info("[remote-codex-env] registering workspace_id={} profile_id={} environment_id={}",
               workspace_id, profile.id, profile.environment_id);
    boost::json::object add{{"environmentId", profile.environment_id},
                            {"execServerUrl", profile.exec_server_url},
                            {"connectTimeoutMs", kConnectTimeoutMs}};
    auto added = co_await send_app_server_request(session, "environment/add", add);
    if (!added) co_return std::unexpected(added.error());
    if (auto message = jsonrpc_error_message(*added)) co_return std::unexpected(*message);
    boost::json::object which{{"environmentId", profile.environment_id}};
    auto info = co_await send_app_server_request(session, "environment/info", which);
    if (!info) co_return std::unexpected(info.error());
    if (auto message = jsonrpc_error_message(*info)) co_return std::unexpected(*message);
    const auto* result = info->is_object() ? info->get_object().if_contains("result") : nullptr;
    if (result == nullptr || !result->is_object() || result->get_object().empty()) {
      co_return std::unexpected(std::string("environment/info did not report a usable shell"));
    }
  }
  co_return std::expected<void, std::string>{};
}

boost::asio::awaitable<std::expected<void, std::string>> apply_remote_environments_to_params(
    ThreadAppState& state, std::string workspace_id, std::optional<std::string> thread_id,
    std::string local_cwd, SessionPtr session, boost::json::object& params) {
  auto profiles = resolve_thread_remote_environments(
      state, workspace_id, thread_id ? std::optional<std::string_view>(*thread_id) : std::nullopt);
  if (!profiles.empty()) {
    auto registered = co_await register_remote_environments(workspace_id, session, profiles);
    if (!registered) co_return registered;
  }
  auto environments = build_remote_thread_environment(local_cwd, profiles);
  if (!environments) co_return std::unexpected(environments.error());
  params["environments"] = std::move(*environments);
  auto logger = log::logger("zazava_lib::codex");
  const std::string thread_text = thread_id.value_or("<new-thread>");
  if (profiles.empty()) {
    logger->info(
        "[remote-codex-env] cleared attached environments workspace_id={} thread_id={} "
        "local_cwd={}",
        workspace_id, thread_text, local_cwd);
  } else {
    std::vector<std::string> ids;
    for (const auto& profile : profiles)
      ids.push_back(profile.environment_id);
    logger->info(
        "[remote-codex-env] attached environments workspace_id={} thread_id={} local_cwd={} "
        "environment_ids={}",
        workspace_id, thread_text, local_cwd, fmt::join(ids, ","));
  }
  co_return std::expected<void, std::string>{};
}

boost::asio::awaitable<std::expected<void, std::string>> record_thread_remote_attachments(
    ThreadAppState& state, std::string workspace_id, std::string thread_id,
    std::optional<std::vector<std::string>> profile_ids) {
  std::optional<app_state::RemoteCodexEnvironmentStore> changed;
  {
    auto store = state.remote_environments.lock();
    std::vector<RemoteEnvironmentProfile> profiles;
    if (profile_ids) {
      auto resolved = require_enabled_remote_profile(*store, workspace_id, *profile_ids);
      if (!resolved) co_return std::unexpected(resolved.error());
      profiles = std::move(*resolved);
      std::erase_if(store->thread_attachments,
                    [&](const auto& attachment) { return attachment.thread_id == thread_id; });
    } else {
      const bool attached =
          std::any_of(store->thread_attachments.begin(), store->thread_attachments.end(),
                      [&](const auto& attachment) { return attachment.thread_id == thread_id; });
      if (attached) co_return std::expected<void, std::string>{};
      profiles = remote_environment_ids_for_thread(*store, workspace_id);
      if (profiles.empty()) co_return std::expected<void, std::string>{};
    }
    for (auto& attachment : attachments_for(thread_id, profiles))
      store->thread_attachments.push_back(std::move(attachment));
    store->updated_at = now_ms();
    changed = *store;
  }
  auto blocking_work = [&state, store = std::move(*changed)] { return save_store(state, store); };
  co_return co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
}

boost::asio::awaitable<std::expected<void, std::string>> activate_remote_thread_attachment(
    ThreadAppState& state, std::string thread_id) {
  std::optional<app_state::RemoteCodexEnvironmentStore> changed;
  {
    auto store = state.remote_environments.lock();
    const std::uint64_t now = now_ms();
    bool any = false;
    for (auto& attachment : store->thread_attachments) {
      if (attachment.thread_id != thread_id || !attachment.enabled) continue;
      attachment.pending_state = "active";
      attachment.last_used_at = now;
      any = true;
    }
    if (!any) co_return std::expected<void, std::string>{};
    store->updated_at = now;
    changed = *store;
  }
  auto blocking_work2 = [&state, store = std::move(*changed)] { return save_store(state, store); };
  co_return co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work2));
}

}  // namespace zazava::agent
