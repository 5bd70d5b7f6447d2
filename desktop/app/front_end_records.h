#pragma once

// Records that commands answer the front end with (and one event payload),
// in their fixed JSON form: members in declaration order, an absent value
// written as null, never left out. The subsystems that fill them (browser
// host, voice dictation, Symphony, workspace git) use these types; what the
// values mean is theirs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "common/json/record.h"

namespace zazava::app {

// One console message captured in a page of the built-in browser.
struct BrowserHostConsoleEvent {
  std::string event_id;
  std::uint64_t emitted_at = 0;  // taken in the page
  std::optional<std::string> page_url;
  std::optional<std::string> frame_id;
  std::optional<std::string> frame_instance_id;
  std::string level;
  std::string text;
  std::vector<std::string> args;

  bool operator==(const BrowserHostConsoleEvent&) const = default;
};

// One download seen by the built-in browser.
struct BrowserHostDownloadEvent {
  std::string event_id;
  std::string state;
  std::string url;
  std::optional<std::string> path;  // null until a file path is reported
  std::optional<bool> success;      // null until the outcome is reported
  std::uint64_t created_at = 0;

  bool operator==(const BrowserHostDownloadEvent&) const = default;
};

enum class DictationModelState { missing, downloading, ready, error };

struct DictationDownloadProgress {
  std::uint64_t downloaded_bytes = 0;
  std::optional<std::uint64_t> total_bytes;  // null while the size is unknown

  bool operator==(const DictationDownloadProgress&) const = default;
};

// The state of one local speech model (also the "dictation-download" event).
struct DictationModelStatus {
  DictationModelState state = DictationModelState::missing;
  std::string model_id;
  std::optional<DictationDownloadProgress> progress;  // null when not downloading
  std::optional<std::string> error;
  std::optional<std::string> path;

  bool operator==(const DictationModelStatus&) const = default;
};

// The pending retry of one Symphony work unit.
struct SymphonyRetrySchedule {
  std::string child_thread_id;
  std::string root_thread_id;
  std::string workspace_id;
  std::uint64_t attempt = 0;
  std::uint64_t next_retry_at = 0;
  std::optional<std::string> last_error;
  std::uint64_t queued_at = 0;
  std::uint64_t updated_at = 0;

  bool operator==(const SymphonyRetrySchedule&) const = default;
};

// A work unit that runs, and one that waits for a retry, in the Symphony
// monitor snapshot: the same ten members, then the run record ("run") or the
// retry schedule ("retry").
template <class Detail>
struct SymphonyMonitorEntry {
  std::string workspace_id;
  std::optional<std::string> workspace_name;
  std::optional<std::string> workspace_path;
  std::string root_thread_id;
  std::optional<std::string> root_title;
  std::string child_thread_id;
  std::string identifier;
  std::string title;
  std::string workflow_state;
  std::string execution_state;
  Detail detail;

  bool operator==(const SymphonyMonitorEntry&) const = default;
};
// The run record is written as its owner wrote it.
using SymphonyMonitorRunningEntry = SymphonyMonitorEntry<boost::json::object>;
using SymphonyMonitorRetryingEntry = SymphonyMonitorEntry<SymphonyRetrySchedule>;

template <class Detail>
struct SymphonyMonitorDetail;
template <>
struct SymphonyMonitorDetail<boost::json::object> {
  static constexpr std::string_view record = "SymphonyMonitorRunningEntry";
  static constexpr std::string_view key = "run";
};
template <>
struct SymphonyMonitorDetail<SymphonyRetrySchedule> {
  static constexpr std::string_view record = "SymphonyMonitorRetryingEntry";
  static constexpr std::string_view key = "retry";
};

// One entry of the Symphony event journal.
struct SymphonyEvent {
  std::uint64_t seq = 0;
  std::string workspace_id;
  std::optional<std::string> workspace_name;
  std::optional<std::string> workspace_path;
  std::string root_thread_id;
  std::optional<std::string> root_title;
  std::optional<std::string> child_thread_id;
  std::optional<std::string> child_title;
  std::string event_type;
  boost::json::value payload;  // as stored
  std::uint64_t created_at = 0;

  bool operator==(const SymphonyEvent&) const = default;
};

// The workpad of one Symphony work unit.
struct SymphonyWorkpad {
  std::string child_thread_id;
  std::string markdown;
  std::optional<std::string> acceptance_json;  // JSON documents kept as text
  std::optional<std::string> validation_json;
  std::uint64_t updated_at = 0;

  bool operator==(const SymphonyWorkpad&) const = default;
};

struct WorkspaceGitGraphAuthor {
  std::string name;
  std::optional<std::string> email;

  bool operator==(const WorkspaceGitGraphAuthor&) const = default;
};

// One commit of the workspace git graph.
struct WorkspaceGitGraphCommit {
  std::string commit_id;
  std::vector<std::string> parents;  // empty for a root commit
  WorkspaceGitGraphAuthor author;
  std::uint64_t timestamp = 0;  // committer time, seconds since the epoch
  std::string subject;
  std::vector<std::string> refs;
  bool is_head = false;
  bool is_merge_commit = false;
  bool is_root_commit = false;

  bool operator==(const WorkspaceGitGraphCommit&) const = default;
};

// The HEAD, staged and working-tree versions of one changed file: as text,
// or as image data URLs. A version that does not exist is null.
struct WorkspaceGitTextPreview {
  std::optional<std::string> head_content;
  std::optional<std::string> staged_content;
  std::optional<std::string> current_content;

  bool operator==(const WorkspaceGitTextPreview&) const = default;
};

struct WorkspaceGitImagePreview {
  std::optional<std::string> head_data_url;
  std::optional<std::string> staged_data_url;
  std::optional<std::string> current_data_url;

  bool operator==(const WorkspaceGitImagePreview&) const = default;
};

}  // namespace zazava::app

template <>
struct zazava::json::EnumTraits<zazava::app::DictationModelState> {
  using E = zazava::app::DictationModelState;
  static constexpr std::array names{
      std::pair{E::missing, std::string_view("missing")},
      std::pair{E::downloading, std::string_view("downloading")},
      std::pair{E::ready, std::string_view("ready")},
      std::pair{E::error, std::string_view("error")},
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::BrowserHostConsoleEvent> {
  using R = zazava::app::BrowserHostConsoleEvent;
  static constexpr std::string_view name = "BrowserHostConsoleEvent";
  static constexpr auto fields = std::tuple{
      field("eventId", &R::event_id),
      field("emittedAt", &R::emitted_at),
      field("pageUrl", &R::page_url),
      field("frameId", &R::frame_id),
      field("frameInstanceId", &R::frame_instance_id),
      field("level", &R::level),
      field("text", &R::text),
      field("args", &R::args),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::BrowserHostDownloadEvent> {
  using R = zazava::app::BrowserHostDownloadEvent;
  static constexpr std::string_view name = "BrowserHostDownloadEvent";
  static constexpr auto fields = std::tuple{
      field("eventId", &R::event_id), field("state", &R::state),
      field("url", &R::url),          field("path", &R::path),
      field("success", &R::success),  field("createdAt", &R::created_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::DictationDownloadProgress> {
  using R = zazava::app::DictationDownloadProgress;
  static constexpr std::string_view name = "DictationDownloadProgress";
  static constexpr auto fields = std::tuple{field("downloadedBytes", &R::downloaded_bytes),
                                            field("totalBytes", &R::total_bytes)};
};

template <>
struct zazava::json::RecordTraits<zazava::app::DictationModelStatus> {
  using R = zazava::app::DictationModelStatus;
  static constexpr std::string_view name = "DictationModelStatus";
  static constexpr auto fields = std::tuple{
      field("state", &R::state), field("modelId", &R::model_id), field("progress", &R::progress),
      field("error", &R::error), field("path", &R::path),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::SymphonyRetrySchedule> {
  using R = zazava::app::SymphonyRetrySchedule;
  static constexpr std::string_view name = "SymphonyRetrySchedule";
  static constexpr auto fields = std::tuple{
      field("childThreadId", &R::child_thread_id),
      field("rootThreadId", &R::root_thread_id),
      field("workspaceId", &R::workspace_id),
      field("attempt", &R::attempt),
      field("nextRetryAt", &R::next_retry_at),
      field("lastError", &R::last_error),
      field("queuedAt", &R::queued_at),
      field("updatedAt", &R::updated_at),
  };
};

template <class Detail>
struct zazava::json::RecordTraits<zazava::app::SymphonyMonitorEntry<Detail>> {
  using R = zazava::app::SymphonyMonitorEntry<Detail>;
  static constexpr std::string_view name = zazava::app::SymphonyMonitorDetail<Detail>::record;
  static constexpr auto fields = std::tuple{
      field("workspaceId", &R::workspace_id),
      field("workspaceName", &R::workspace_name),
      field("workspacePath", &R::workspace_path),
      field("rootThreadId", &R::root_thread_id),
      field("rootTitle", &R::root_title),
      field("childThreadId", &R::child_thread_id),
      field("identifier", &R::identifier),
      field("title", &R::title),
      field("workflowState", &R::workflow_state),
      field("executionState", &R::execution_state),
      field(zazava::app::SymphonyMonitorDetail<Detail>::key, &R::detail),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::SymphonyEvent> {
  using R = zazava::app::SymphonyEvent;
  static constexpr std::string_view name = "SymphonyEvent";
  static constexpr auto fields = std::tuple{
      field("seq", &R::seq),
      field("workspaceId", &R::workspace_id),
      field("workspaceName", &R::workspace_name),
      field("workspacePath", &R::workspace_path),
      field("rootThreadId", &R::root_thread_id),
      field("rootTitle", &R::root_title),
      field("childThreadId", &R::child_thread_id),
      field("childTitle", &R::child_title),
      field("eventType", &R::event_type),
      field("payload", &R::payload),
      field("createdAt", &R::created_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::SymphonyWorkpad> {
  using R = zazava::app::SymphonyWorkpad;
  static constexpr std::string_view name = "SymphonyWorkpad";
  static constexpr auto fields = std::tuple{
      field("childThreadId", &R::child_thread_id),  field("markdown", &R::markdown),
      field("acceptanceJson", &R::acceptance_json), field("validationJson", &R::validation_json),
      field("updatedAt", &R::updated_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::WorkspaceGitGraphAuthor> {
  using R = zazava::app::WorkspaceGitGraphAuthor;
  static constexpr std::string_view name = "WorkspaceGitGraphAuthor";
  static constexpr auto fields = std::tuple{field("name", &R::name), field("email", &R::email)};
};

template <>
struct zazava::json::RecordTraits<zazava::app::WorkspaceGitGraphCommit> {
  using R = zazava::app::WorkspaceGitGraphCommit;
  static constexpr std::string_view name = "WorkspaceGitGraphCommit";
  static constexpr auto fields = std::tuple{
      field("commitId", &R::commit_id),
      field("parents", &R::parents),
      field("author", &R::author),
      field("timestamp", &R::timestamp),
      field("subject", &R::subject),
      field("refs", &R::refs),
      field("isHead", &R::is_head),
      field("isMergeCommit", &R::is_merge_commit),
      field("isRootCommit", &R::is_root_commit),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app::WorkspaceGitTextPreview> {
  using R = zazava::app::WorkspaceGitTextPreview;
  static constexpr std::string_view name = "WorkspaceGitTextPreview";
  static constexpr auto fields =
      std::tuple{field("headContent", &R::head_content), field("stagedContent", &R::staged_content),
                 field("currentContent", &R::current_content)};
};

template <>
struct zazava::json::RecordTraits<zazava::app::WorkspaceGitImagePreview> {
  using R = zazava::app::WorkspaceGitImagePreview;
  static constexpr std::string_view name = "WorkspaceGitImagePreview";
  static constexpr auto fields = std::tuple{field("headDataUrl", &R::head_data_url),
                                            field("stagedDataUrl", &R::staged_data_url),
                                            field("currentDataUrl", &R::current_data_url)};
};
