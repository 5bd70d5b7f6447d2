#pragma once

// Records the workspace commands answer with: the front end's view of a
// workspace, the start of a thread scan and its events, a file's content.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/object.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/answer_records.h"

namespace zazava::workspaces {

// Ids of workspaces the program makes for its own use begin with this.
inline constexpr std::string_view kInternalWorkspacePrefix = "__zazava_internal_";

struct WorkspaceInfo {
  std::string id;
  std::string name;
  std::string path;
  std::uint64_t created_at = 0;
  bool pinned = false;
  bool internal = false;
  bool connected = false;
  std::optional<std::string> codex_bin;
  std::optional<std::string> default_profile_id;
  std::vector<std::string> connected_profile_ids;
  std::vector<std::string> pinned_thread_ids;

  bool operator==(const WorkspaceInfo&) const = default;
};

// The entry's view with the profile ids of its live sessions (order and
// repeats kept).
WorkspaceInfo workspace_info_from_entry(const app_state::WorkspaceEntry& entry,
                                        std::vector<std::string> connected_profile_ids);

enum class ScanScope { exact, subtree };
std::string_view scan_scope_text(ScanScope scope);

struct WorkspaceThreadScanStart {
  std::string job_id;
  std::string workspace_id;
  std::string scope;
  std::string status;  // "started" or "alreadyRunning"
};

struct WorkspaceThreadScanEvent {
  std::string job_id;
  std::string workspace_id;
  std::string scope;
  std::string phase;  // "started", "progress", "completed", "failed"
  std::uint32_t processed = 0;
  std::uint32_t matched = 0;
  std::uint32_t imported = 0;
  std::optional<std::uint64_t> total;  // left out when absent
  std::vector<boost::json::object> threads;
  std::optional<std::string> error;  // left out when absent
  std::uint64_t emitted_at = 0;
};

inline constexpr std::string_view kWorkspaceThreadScanEvent = "zazava://workspace-thread-scan";

struct WorkspaceFileContent {
  std::string content;
  bool truncated = false;
};

}  // namespace zazava::workspaces

template <>
struct zazava::json::RecordTraits<zazava::workspaces::WorkspaceInfo> {
  using R = zazava::workspaces::WorkspaceInfo;
  static constexpr std::string_view name = "WorkspaceInfo";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("name", &R::name),
      field("path", &R::path),
      field("createdAt", &R::created_at),
      field("pinned", &R::pinned),
      field("internal", &R::internal),
      field("connected", &R::connected),
      field("codexBin", &R::codex_bin),
      field("defaultProfileId", &R::default_profile_id),
      field("connectedProfileIds", &R::connected_profile_ids),
      field("pinnedThreadIds", &R::pinned_thread_ids),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::workspaces::WorkspaceThreadScanStart> {
  using R = zazava::workspaces::WorkspaceThreadScanStart;
  static constexpr std::string_view name = "WorkspaceThreadScanStart";
  static constexpr auto fields =
      std::tuple{field("jobId", &R::job_id), field("workspaceId", &R::workspace_id),
                 field("scope", &R::scope), field("status", &R::status)};
};

template <>
struct zazava::json::RecordTraits<zazava::workspaces::WorkspaceThreadScanEvent> {
  using R = zazava::workspaces::WorkspaceThreadScanEvent;
  static constexpr std::string_view name = "WorkspaceThreadScanEvent";
  static constexpr auto fields = std::tuple{
      field("jobId", &R::job_id),         field("workspaceId", &R::workspace_id),
      field("scope", &R::scope),          field("phase", &R::phase),
      field("processed", &R::processed),  field("matched", &R::matched),
      field("imported", &R::imported),    field("total", &R::total).skip_if_absent(),
      field("threads", &R::threads),      field("error", &R::error).skip_if_absent(),
      field("emittedAt", &R::emitted_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::workspaces::WorkspaceFileContent> {
  using R = zazava::workspaces::WorkspaceFileContent;
  static constexpr std::string_view name = "WorkspaceFileContent";
  static constexpr auto fields =
      std::tuple{field("content", &R::content), field("truncated", &R::truncated)};
};
