#pragma once

// The phones' review of a workspace's changes (document built from
// mobile_review_store_v1 and the workspace), owned by the mobile workspace
// subsystem: the comments left on files and how far each file was reviewed.
// Absent values are left out of the JSON, not written as null.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"

namespace zazava::app_state {

inline constexpr std::uint8_t kMobileReviewStateVersion = 1;
inline constexpr std::size_t kMaxMobileReviewFiles = 5000;

enum class MobileReviewCommentSource { diff, markdown };
enum class MobileReviewScope { unstaged, staged, branch };

struct MobileReviewComment {
  std::string id;
  std::string workspace_id;
  std::string file_path;
  std::optional<std::string> old_path;
  MobileReviewCommentSource source = MobileReviewCommentSource::diff;
  std::optional<std::string> selected_text;
  std::optional<std::uint32_t> start_line;
  std::uint32_t line_number = 0;
  std::string body;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;
  std::optional<std::uint64_t> sent_at_ms;
  std::optional<MobileReviewScope> scope;
  std::optional<std::string> diff_identity;
  std::string side;

  bool operator==(const MobileReviewComment&) const = default;
};

struct MobileReviewFileState {
  std::string key;
  std::string file_path;
  std::optional<std::string> old_path;
  MobileReviewScope scope = MobileReviewScope::unstaged;
  std::optional<std::uint64_t> last_opened_at_ms;
  std::optional<std::string> last_seen_diff_identity;
  std::optional<std::uint64_t> reviewed_at_ms;
  std::optional<std::string> review_diff_identity;

  bool operator==(const MobileReviewFileState&) const = default;
};

struct MobileReviewState {
  std::uint8_t version = kMobileReviewStateVersion;
  std::optional<std::uint64_t> updated_at_ms;
  std::optional<std::uint64_t> completed_at_ms;
  // By the file state's key, written in byte order.
  std::map<std::string, MobileReviewFileState> files;

  bool operator==(const MobileReviewState&) const = default;
};

struct MobileReviewStore {
  std::uint8_t version = kMobileReviewStateVersion;
  std::string workspace_id;
  std::vector<MobileReviewComment> comments;
  MobileReviewState review_state;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const MobileReviewStore&) const = default;
};

// The check before a review state is stored: "review state version must be
// 1", "review state exceeds 5000 files", "review state file keys must match
// their entries".
std::expected<void, std::string> check_mobile_review_state(const MobileReviewState& state);

}  // namespace zazava::app_state

template <>
struct zazava::json::EnumTraits<zazava::app_state::MobileReviewCommentSource> {
  using E = zazava::app_state::MobileReviewCommentSource;
  static constexpr std::array names = {std::pair{E::diff, std::string_view("diff")},
                                       std::pair{E::markdown, std::string_view("markdown")}};
};

template <>
struct zazava::json::EnumTraits<zazava::app_state::MobileReviewScope> {
  using E = zazava::app_state::MobileReviewScope;
  static constexpr std::array names = {std::pair{E::unstaged, std::string_view("unstaged")},
                                       std::pair{E::staged, std::string_view("staged")},
                                       std::pair{E::branch, std::string_view("branch")}};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MobileReviewComment> {
  using R = zazava::app_state::MobileReviewComment;
  static constexpr std::string_view name = "MobileReviewComment";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("workspaceId", &R::workspace_id),
      field("filePath", &R::file_path),
      field("oldPath", &R::old_path).skip_if_absent(),
      field("source", &R::source),
      field("selectedText", &R::selected_text).skip_if_absent(),
      field("startLine", &R::start_line).skip_if_absent(),
      field("lineNumber", &R::line_number),
      field("body", &R::body),
      field("createdAtMs", &R::created_at_ms),
      field("updatedAtMs", &R::updated_at_ms),
      field("sentAtMs", &R::sent_at_ms).skip_if_absent(),
      field("scope", &R::scope).skip_if_absent(),
      field("diffIdentity", &R::diff_identity).skip_if_absent(),
      field("side", &R::side),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MobileReviewFileState> {
  using R = zazava::app_state::MobileReviewFileState;
  static constexpr std::string_view name = "MobileReviewFileState";
  static constexpr auto fields = std::tuple{
      field("key", &R::key),
      field("filePath", &R::file_path),
      field("oldPath", &R::old_path).skip_if_absent(),
      field("scope", &R::scope),
      field("lastOpenedAtMs", &R::last_opened_at_ms).skip_if_absent(),
      field("lastSeenDiffIdentity", &R::last_seen_diff_identity).skip_if_absent(),
      field("reviewedAtMs", &R::reviewed_at_ms).skip_if_absent(),
      field("reviewDiffIdentity", &R::review_diff_identity).skip_if_absent(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MobileReviewState> {
  using R = zazava::app_state::MobileReviewState;
  static constexpr std::string_view name = "MobileReviewState";
  static constexpr auto fields = std::tuple{
      field("version", &R::version), field("updatedAtMs", &R::updated_at_ms).skip_if_absent(),
      field("completedAtMs", &R::completed_at_ms).skip_if_absent(), field("files", &R::files)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MobileReviewStore> {
  using R = zazava::app_state::MobileReviewStore;
  static constexpr std::string_view name = "MobileReviewStore";
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("workspaceId", &R::workspace_id),
                 field("comments", &R::comments), field("reviewState", &R::review_state),
                 field("updatedAtMs", &R::updated_at_ms)};
};
