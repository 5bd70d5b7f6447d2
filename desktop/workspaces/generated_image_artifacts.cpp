#include "desktop/workspaces/generated_image_artifacts.h"

#include <algorithm>

#include "common/process/environment.h"
#include "common/text/base64.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "common/util/regular_file.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

// A picture the agent drew is a few megabytes; a file past this is none.
constexpr std::uint64_t kMaxImageArtifactBytes = 256 * 1024 * 1024;

constexpr std::string_view kOutside =
    "target path is outside the workspaces and the folders chosen for saving";

bool is_within(const fs::path& folder, const fs::path& path) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == path.end() || *f != *p) return false;
  }
  return true;
}

bool within_any(const std::vector<fs::path>& folders, const fs::path& path) {
  return std::ranges::any_of(folders,
                             [&](const fs::path& folder) { return is_within(folder, path); });
}

// `path` with its deepest existing ancestor resolved (links followed) and the
// missing rest appended; none for a relative path or ".." in the rest.
std::optional<fs::path> resolve_for_writing(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  const fs::path normal = path.lexically_normal();
  fs::path existing = normal;
  std::vector<fs::path> missing;
  std::error_code error;
  while (!fs::exists(fs::symlink_status(existing, error))) {
    if (!existing.has_parent_path() || existing.parent_path() == existing) return std::nullopt;
    missing.push_back(existing.filename());
    existing = existing.parent_path();
  }
  fs::path resolved;
  if (missing.empty()) {
    // The target itself exists: resolve its folder only, so that a link at
    // the target is seen as a link and refused.
    resolved = fs::canonical(normal.parent_path(), error) / normal.filename();
  } else {
    resolved = fs::canonical(existing, error);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      resolved /= *it;
  }
  if (error) return std::nullopt;
  return resolved;
}

std::expected<std::string, std::string> read_image(const fs::path& path) {
  auto bytes = read_regular_file(path, kMaxImageArtifactBytes);
  if (!bytes) return std::unexpected(bytes.error().text());
  return std::move(*bytes);
}

}  // namespace

void ChosenSaveFolders::remember(const fs::path& chosen, bool is_folder) {
  std::error_code error;
  fs::path folder = is_folder ? chosen : chosen.parent_path();
  fs::path canonical = fs::weakly_canonical(folder, error);
  if (error || canonical.empty()) return;
  std::lock_guard lock(mutex_);
  if (std::ranges::find(folders_, canonical) == folders_.end()) folders_.push_back(canonical);
}

std::vector<fs::path> ChosenSaveFolders::folders() const {
  std::lock_guard lock(mutex_);
  return folders_;
}

std::optional<fs::path> codex_generated_images_folder() {
  std::optional<fs::path> home;
  if (auto codex_home = process::get_env("CODEX_HOME"); codex_home && !codex_home->empty()) {
    home = *codex_home;
  } else if (auto user_home = process::get_env("HOME"); user_home && !user_home->empty()) {
    home = fs::path(*user_home) / ".codex";
  }
  if (!home) return std::nullopt;
  return *home / "generated_images";
}

bool looks_like_image(std::string_view bytes) {
  return bytes.starts_with("\x89PNG\r\n\x1a\n") || bytes.starts_with("\xff\xd8\xff") ||
         bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a") ||
         (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") ||
         bytes.starts_with("BM");
}

std::expected<void, std::string> save_generated_image_artifact(
    const std::optional<std::string>& source_path, const std::optional<std::string>& image_data,
    const std::string& target_path, const ImageArtifactPlaces& places) {
  const std::string target_text(text::trim_white_space(target_path));
  if (target_text.empty()) return std::unexpected(std::string("target path is required"));
  // Resolved, either path would be taken only up to a NUL: another file.
  if (path_has_nul(target_text) || (source_path && path_has_nul(*source_path))) {
    return std::unexpected(std::string(kPathHasNulText));
  }
  const auto target = resolve_for_writing(fs::path(target_text));
  if (!target || !within_any(places.writable_folders, *target)) {
    return std::unexpected(std::string(kOutside));
  }
  std::error_code error;
  const auto status = fs::symlink_status(*target, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    return std::unexpected(std::string("target path is not a regular file"));
  }

  std::string bytes;
  const auto source =
      source_path ? text::trim_to_optional(std::string_view(*source_path)) : std::nullopt;
  const auto data =
      image_data ? text::trim_to_optional(std::string_view(*image_data)) : std::nullopt;
  if (source) {
    const fs::path canonical = fs::canonical(*source, error);
    if (error) return std::unexpected(error.message());
    if (!fs::is_regular_file(canonical, error) || !within_any(places.source_folders, canonical)) {
      return std::unexpected(std::string("source path is not an image the agent produced"));
    }
    auto read = read_image(canonical);
    if (!read) return std::unexpected(std::move(read.error()));
    if (!looks_like_image(*read)) {
      return std::unexpected(std::string("source path is not an image the agent produced"));
    }
    bytes = std::move(*read);
  } else if (data) {
    std::string_view encoded = *data;
    if (const auto comma = encoded.find(','); comma != std::string_view::npos) {
      encoded.remove_prefix(comma + 1);
    }
    auto decoded = text::base64_decode(encoded);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    if (!looks_like_image(*decoded))
      return std::unexpected(std::string("image data is not an image"));
    bytes = std::move(*decoded);
  } else {
    return std::unexpected(std::string("image source is required"));
  }

  fs::create_directories(target->parent_path(), error);
  if (error) return std::unexpected(error.message());
  // A fresh file renamed over the target: a link planted there is replaced,
  // never followed.
  return write_file_atomically(*target, bytes, 0644);
}

}  // namespace zazava::workspaces
