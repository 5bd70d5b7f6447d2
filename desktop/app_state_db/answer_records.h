#pragma once

// Records that are sent rather than stored: parts of the Symphony snapshots,
// of the workspace git status, and the workspace record handed to the session
// broker. Each belongs to the subsystem that answers with it; their JSON form
// is fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/sorted_json_value.h"

namespace zazava::app_state {

struct SymphonyWorkUnit {
  std::string child_thread_id;
  std::string root_thread_id;
  std::optional<std::string> parent_child_thread_id;
  std::optional<std::string> agent_path;
  std::optional<std::string> agent_role;
  std::optional<std::string> agent_nickname;
  std::string title;
  std::string workflow_state;
  std::string execution_state;
  std::string visibility_state;
  std::optional<std::int64_t> priority;
  bool auto_run = false;
  bool is_primary = false;
  std::string identifier;
  std::optional<std::string> description;
  std::optional<std::string> branch_name;
  std::optional<std::string> url;
  std::vector<std::string> labels;
  std::optional<std::string> profile_id;
  std::optional<std::string> session_profile_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> workspace_id;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::optional<std::string> last_error;
  std::optional<std::uint64_t> next_retry_at;
  std::uint64_t retry_count = 0;
  std::optional<std::uint64_t> last_runtime_seen_at;
  std::optional<std::uint64_t> closed_at;

  bool operator==(const SymphonyWorkUnit&) const = default;
};

struct SymphonyOrphanWorkUnit {
  std::string child_thread_id;
  std::optional<std::string> workspace_id;
  std::optional<std::string> workspace_name;
  std::optional<std::string> workspace_path;
  std::string identifier;
  std::string title;
  std::string workflow_state;
  std::string execution_state;
  std::uint64_t updated_at = 0;
  std::optional<std::string> last_error;

  bool operator==(const SymphonyOrphanWorkUnit&) const = default;
};

struct SymphonyEventRecord {
  std::uint64_t seq = 0;
  std::string root_thread_id;
  std::optional<std::string> child_thread_id;
  std::string event_type;
  boost::json::value payload;
  std::uint64_t created_at = 0;

  bool operator==(const SymphonyEventRecord&) const = default;
};

// A block on the work unit `child_thread_id`, by another work unit or by an
// outside reference (table symphony_blockers).
struct SymphonyBlocker {
  std::string id;
  std::string child_thread_id;
  std::optional<std::string> blocked_by_child_thread_id;
  std::optional<std::string> blocked_by_external_ref;
  std::optional<std::string> blocked_state_snapshot;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;

  bool operator==(const SymphonyBlocker&) const = default;
};

// A link of a work unit (table symphony_links); its stored metadata is not
// part of the record.
struct SymphonyLink {
  std::string id;
  std::string child_thread_id;
  std::string kind;
  std::string url;
  std::optional<std::string> title;
  std::uint64_t updated_at = 0;

  bool operator==(const SymphonyLink&) const = default;
};

// A note on a work unit (table symphony_work_unit_notes).
struct SymphonyWorkUnitNote {
  std::string id;
  std::string child_thread_id;
  std::string kind;
  std::string body;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;

  bool operator==(const SymphonyWorkUnitNote&) const = default;
};

struct WorkspaceGitFileChange {
  std::string path;
  std::optional<std::string> old_path;  // left out of the JSON when absent
  std::optional<std::string> staged_status;
  std::optional<std::string> unstaged_status;
  bool untracked = false;

  bool operator==(const WorkspaceGitFileChange&) const = default;
};

struct ImportedThreadEntry {
  std::string thread_id;
  std::string preview;
  std::optional<std::string> name;
  std::string cwd;
  std::optional<std::string> path;
  std::optional<std::string> model_provider;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::optional<std::string> forked_from_id;

  bool operator==(const ImportedThreadEntry&) const = default;
};

// A workspace as the application state holds it (and the older
// workspaces.json listed it).
struct WorkspaceEntry {
  std::string id;
  std::string name;
  std::string path;
  std::uint64_t created_at = 0;
  bool pinned = false;
  std::optional<std::string> codex_bin;
  std::optional<std::string> default_profile_id;
  std::vector<ThreadProfilePreference> thread_profile_preferences;
  std::vector<ImportedThreadEntry> imported_threads;
  std::vector<std::string> hidden_thread_ids;
  std::vector<std::string> pinned_thread_ids;

  bool operator==(const WorkspaceEntry&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::SymphonyWorkUnit> {
  using R = zazava::app_state::SymphonyWorkUnit;
  static constexpr std::string_view name = "SymphonyWorkUnit";
  static constexpr auto fields = std::tuple{
      field("childThreadId", &R::child_thread_id),
      field("rootThreadId", &R::root_thread_id),
      field("parentChildThreadId", &R::parent_child_thread_id),
      field("agentPath", &R::agent_path),
      field("agentRole", &R::agent_role),
      field("agentNickname", &R::agent_nickname),
      field("title", &R::title),
      field("workflowState", &R::workflow_state),
      field("executionState", &R::execution_state),
      field("visibilityState", &R::visibility_state),
      field("priority", &R::priority),
      field("autoRun", &R::auto_run),
      field("isPrimary", &R::is_primary),
      field("identifier", &R::identifier),
      field("description", &R::description),
      field("branchName", &R::branch_name),
      field("url", &R::url),
      field("labels", &R::labels),
      field("profileId", &R::profile_id),
      field("sessionProfileId", &R::session_profile_id),
      field("supplierId", &R::supplier_id),
      field("realProviderOverride", &R::real_provider_override),
      field("workspaceId", &R::workspace_id),
      field("createdAt", &R::created_at),
      field("updatedAt", &R::updated_at),
      field("lastError", &R::last_error),
      field("nextRetryAt", &R::next_retry_at),
      field("retryCount", &R::retry_count),
      field("lastRuntimeSeenAt", &R::last_runtime_seen_at),
      field("closedAt", &R::closed_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SymphonyOrphanWorkUnit> {
  using R = zazava::app_state::SymphonyOrphanWorkUnit;
  static constexpr std::string_view name = "SymphonyOrphanWorkUnit";
  static constexpr auto fields = std::tuple{
      field("childThreadId", &R::child_thread_id), field("workspaceId", &R::workspace_id),
      field("workspaceName", &R::workspace_name),  field("workspacePath", &R::workspace_path),
      field("identifier", &R::identifier),         field("title", &R::title),
      field("workflowState", &R::workflow_state),  field("executionState", &R::execution_state),
      field("updatedAt", &R::updated_at),          field("lastError", &R::last_error),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SymphonyEventRecord> {
  using R = zazava::app_state::SymphonyEventRecord;
  static constexpr std::string_view name = "SymphonyEventRecord";
  static constexpr auto fields = std::tuple{
      field("seq", &R::seq),
      field("rootThreadId", &R::root_thread_id),
      field("childThreadId", &R::child_thread_id),
      field("eventType", &R::event_type),
      field<zazava::app_state::SortedJsonValue<boost::json::value>>("payload", &R::payload),
      field("createdAt", &R::created_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SymphonyBlocker> {
  using R = zazava::app_state::SymphonyBlocker;
  static constexpr std::string_view name = "SymphonyBlocker";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("childThreadId", &R::child_thread_id),
      field("blockedByChildThreadId", &R::blocked_by_child_thread_id),
      field("blockedByExternalRef", &R::blocked_by_external_ref),
      field("blockedStateSnapshot", &R::blocked_state_snapshot),
      field("createdAt", &R::created_at),
      field("updatedAt", &R::updated_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SymphonyLink> {
  using R = zazava::app_state::SymphonyLink;
  static constexpr std::string_view name = "SymphonyLink";
  static constexpr auto fields =
      std::tuple{field("id", &R::id),       field("childThreadId", &R::child_thread_id),
                 field("kind", &R::kind),   field("url", &R::url),
                 field("title", &R::title), field("updatedAt", &R::updated_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SymphonyWorkUnitNote> {
  using R = zazava::app_state::SymphonyWorkUnitNote;
  static constexpr std::string_view name = "SymphonyWorkUnitNote";
  static constexpr auto fields = std::tuple{field("id", &R::id),
                                            field("childThreadId", &R::child_thread_id),
                                            field("kind", &R::kind),
                                            field("body", &R::body),
                                            field("createdAt", &R::created_at),
                                            field("updatedAt", &R::updated_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WorkspaceGitFileChange> {
  using R = zazava::app_state::WorkspaceGitFileChange;
  static constexpr std::string_view name = "WorkspaceGitFileChange";
  static constexpr auto fields = std::tuple{
      field("path", &R::path),
      field("oldPath", &R::old_path).skip_if_absent(),
      field("stagedStatus", &R::staged_status),
      field("unstagedStatus", &R::unstaged_status),
      field("untracked", &R::untracked),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ImportedThreadEntry> {
  using R = zazava::app_state::ImportedThreadEntry;
  static constexpr std::string_view name = "ImportedThreadEntry";
  static constexpr auto fields = std::tuple{
      field("threadId", &R::thread_id).required(),
      field("preview", &R::preview).required(),
      field("name", &R::name),
      field("cwd", &R::cwd).required(),
      field("path", &R::path),
      field("modelProvider", &R::model_provider),
      field("createdAt", &R::created_at).required(),
      field("updatedAt", &R::updated_at).required(),
      field("forkedFromId", &R::forked_from_id),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WorkspaceEntry> {
  using R = zazava::app_state::WorkspaceEntry;
  static constexpr std::string_view name = "WorkspaceEntry";
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("name", &R::name).required(),
      field("path", &R::path).required(),
      field("createdAt", &R::created_at),
      field("pinned", &R::pinned),
      field("codexBin", &R::codex_bin),
      field("defaultProfileId", &R::default_profile_id),
      field("threadProfilePreferences", &R::thread_profile_preferences),
      field("importedThreads", &R::imported_threads),
      field("hiddenThreadIds", &R::hidden_thread_ids),
      field("pinnedThreadIds", &R::pinned_thread_ids),
  };
};
