#include "desktop/workspaces/workspace_files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"
#include "desktop/workspaces/ignore_rules.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kScanError = "Failed to scan workspace files: ";
constexpr std::array<std::string_view, 30> kSkippedDirs = {"out",
                                                           "env",
                                                           ".git",
                                                           "dist",
                                                           "venv",
                                                           ".tox",
                                                           ".kilo",
                                                           ".next",
                                                           ".nuxt",
                                                           "build",
                                                           ".vite",
                                                           ".yarn",
                                                           ".venv",
                                                           "target",
                                                           ".cache",
                                                           ".turbo",
                                                           ".gradle",
                                                           "coverage",
                                                           "tmp-smoke",
                                                           ".codegraph",
                                                           ".svelte-kit",
                                                           ".pnpm-store",
                                                           "__pycache__",
                                                           ".mypy_cache",
                                                           ".ruff_cache",
                                                           "node_modules",
                                                           ".parcel-cache",
                                                           ".pytest_cache",
                                                           ".cargo-home-local",
                                                           "target-codex-check"};

// Git itself skips pattern files larger than this.
constexpr std::uint64_t kIgnoreFileLimit = 100 * 1024 * 1024;

std::string too_large_for_viewer(std::uint64_t size) {
  return fmt::format("file is too large for the text file viewer: {} bytes exceeds {} bytes", size,
                     kTextFileViewerLimit);
}

enum class IgnoreRead { absent, read, failed };

IgnoreRead read_ignore_file(const fs::path& path, std::string& text) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return IgnoreRead::absent;
  auto bytes = read_regular_file(path, kIgnoreFileLimit);
  if (!bytes) return IgnoreRead::failed;
  text = std::move(*bytes);
  return IgnoreRead::read;
}

// The path of `inner` below `outer` with "/" between names ("" for itself).
std::string relative_below(const fs::path& outer, const fs::path& inner) {
  return fs::path(inner).lexically_relative(outer).generic_string();
}

class Walker {
 public:
  Walker(std::vector<std::string>& out, std::size_t limit) : out_(out), limit_(limit) {}

  std::expected<void, std::string> load_outer_rules(const fs::path& root) {
    std::error_code error;
    const fs::path absolute = fs::absolute(root, error).lexically_normal();
    const fs::path start = absolute.has_filename() ? absolute : absolute.parent_path();
    // Lowest precedence first: global excludes, the repository's exclude,
    // then the parents' ignore files, farthest first.
    const auto git_dir = find_git_dir(start.string());
    const fs::path top = git_dir ? fs::path(*git_dir).parent_path() : start;
    const std::string prefix_from_top = relative_below(top, start);
    auto add_outer = [&](const fs::path& file, std::string prefix) {
      std::string text;
      if (read_ignore_file(file, text) == IgnoreRead::read) {
        outer_.push_back(IgnoreFile::parse(text, "", prefix == "." ? "" : std::move(prefix)));
      }
    };
    if (auto global = global_git_excludes_path()) add_outer(*global, prefix_from_top);
    if (git_dir) add_outer(fs::path(*git_dir) / "info" / "exclude", prefix_from_top);
    std::vector<fs::path> parents;
    for (fs::path parent = start.parent_path(); !parent.empty(); parent = parent.parent_path()) {
      parents.push_back(parent);
      if (parent == parent.root_path()) break;
    }
    for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
      for (const char* name : {".gitignore", ".ignore"}) {
        std::string text;
        const auto read = read_ignore_file(*it / name, text);
        if (read == IgnoreRead::failed) {
          return std::unexpected(fmt::format("{}cannot read ignore file {}", kScanError,
                                             text::to_valid_utf8((*it / name).native())));
        }
        if (read == IgnoreRead::read) {
          outer_.push_back(IgnoreFile::parse(text, "", relative_below(*it, start)));
        }
      }
    }
    for (const auto& file : outer_)
      stack_.push_back(&file);
    return {};
  }

  // Walks one folder at `depth` (the root is 0); false once the limit is met.
  std::expected<bool, std::string> walk(const fs::path& dir, const std::string& rel,
                                        std::size_t depth) {
    std::vector<IgnoreFile> local;
    for (const char* name : {".gitignore", ".ignore"}) {
      std::string text;
      // An unreadable ignore file inside the workspace only loses its rules.
      if (read_ignore_file(dir / name, text) == IgnoreRead::read) {
        local.push_back(IgnoreFile::parse(text, rel));
      }
    }
    const std::size_t stack_size = stack_.size();
    for (const auto& file : local)
      stack_.push_back(&file);
    auto restore = [&] { stack_.resize(stack_size); };

    std::error_code error;
    fs::directory_iterator entries(dir, error);
    if (error) {
      restore();
      return std::unexpected(
          fmt::format("{}{}: {}", kScanError, text::to_valid_utf8(dir.native()), error.message()));
    }
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      if (error) break;
      if (out_.size() >= limit_) {
        restore();
        return false;
      }
      const fs::directory_entry& entry = *entries;
      // The entry's type as the folder listing gave it: no system call per
      // entry (a link is never followed, so its target's type is not asked).
      std::error_code status_error;
      if (entry.is_symlink(status_error) || status_error) continue;
      const bool is_dir = entry.is_directory(status_error);
      if (status_error) continue;
      const std::string name = entry.path().filename().native();
      const std::string child = rel.empty() ? name : rel + "/" + name;
      if (ignored(child, is_dir)) continue;
      if (is_dir && text::is_valid_utf8(name) && is_skipped_workspace_dir(name)) continue;
      push(child, is_dir);
      if (is_dir && depth + 1 < kWorkspaceFileMaxDepth) {
        auto more = walk(entry.path(), child, depth + 1);
        if (!more || !*more) {
          restore();
          return more;
        }
      }
    }
    restore();
    if (error) {
      return std::unexpected(
          fmt::format("{}{}: {}", kScanError, text::to_valid_utf8(dir.native()), error.message()));
    }
    return true;
  }

 private:
  bool ignored(const std::string& path, bool is_dir) const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      const IgnoreVerdict verdict = (*it)->match(path, is_dir);
      if (verdict != IgnoreVerdict::none) return verdict == IgnoreVerdict::ignored;
    }
    return false;
  }

  // A walk that follows no link meets every path once, so nothing repeats.
  void push(const std::string& path, bool is_dir) {
    std::string text = text::is_valid_utf8(path) ? path : text::to_valid_utf8(path);
    if (is_dir) text += '/';
    out_.push_back(std::move(text));
  }

  std::vector<std::string>& out_;
  std::size_t limit_;
  std::vector<IgnoreFile> outer_;
  std::vector<const IgnoreFile*> stack_;
};

}  // namespace

bool is_skipped_workspace_dir(std::string_view name) {
  const std::string key = text::to_ascii_lower(text::trim_white_space(name));
  return std::ranges::find(kSkippedDirs, key) != kSkippedDirs.end();
}

std::expected<void, std::string> scan_workspace_files(const fs::path& root,
                                                      std::vector<std::string>& out,
                                                      std::size_t limit) {
  std::error_code error;
  const auto status = fs::status(root, error);
  if (error) {
    return std::unexpected(
        fmt::format("{}{}: {}", kScanError, text::to_valid_utf8(root.native()), error.message()));
  }
  if (!fs::is_directory(status)) return {};
  Walker walker(out, limit);
  if (auto loaded = walker.load_outer_rules(root); !loaded) return loaded;
  auto walked = walker.walk(root, "", 0);
  if (!walked) return std::unexpected(std::move(walked.error()));
  return {};
}

std::expected<std::vector<std::string>, std::string> list_workspace_files(const fs::path& root) {
  std::vector<std::string> files;
  if (auto scanned = scan_workspace_files(root, files, kWorkspaceFileListLimit); !scanned) {
    return std::unexpected(std::move(scanned.error()));
  }
  std::ranges::sort(files);
  return files;
}

std::expected<fs::path, std::string> resolve_workspace_file_path(const fs::path& root,
                                                                 std::string_view requested) {
  std::string relative(requested);
  std::ranges::replace(relative, '\\', '/');
  const fs::path joined = root / relative;
  std::error_code error;
  const fs::path canonical_root = fs::canonical(root, error);
  if (error) return std::unexpected(error.message());
  const fs::path canonical = fs::canonical(joined, error);
  if (error) return std::unexpected(error.message());
  auto root_part = canonical_root.begin();
  auto path_part = canonical.begin();
  for (; root_part != canonical_root.end(); ++root_part, ++path_part) {
    if (path_part == canonical.end() || *root_part != *path_part) {
      return std::unexpected(std::string("path escapes workspace root"));
    }
  }
  return canonical;
}

std::expected<void, std::string> check_text_file_viewable(std::string_view bytes) {
  if (bytes.size() > kTextFileViewerLimit)
    return std::unexpected(too_large_for_viewer(bytes.size()));
  if (bytes.empty()) return {};
  if (bytes.find('\0') != std::string_view::npos || !text::is_valid_utf8(bytes)) {
    return std::unexpected(std::string("binary files cannot be opened in the text file viewer"));
  }
  return {};
}

std::expected<WorkspaceFileContent, std::string> read_workspace_file(const fs::path& root,
                                                                     std::string_view requested) {
  // Resolving would take the path only up to a NUL: another file.
  if (path_has_nul(requested)) return std::unexpected(std::string(kPathHasNulText));
  auto path = resolve_workspace_file_path(root, requested);
  if (!path) return std::unexpected(std::move(path.error()));
  // The size is checked on the open file before it is read, so a huge file
  // is refused without being read.
  auto bytes = read_regular_file(*path, kTextFileViewerLimit);
  if (!bytes) {
    if (bytes.error().kind == FileReadError::Kind::too_large) {
      return std::unexpected(too_large_for_viewer(bytes.error().size));
    }
    return std::unexpected(bytes.error().text());
  }
  if (auto viewable = check_text_file_viewable(*bytes); !viewable) {
    return std::unexpected(std::move(viewable.error()));
  }
  return WorkspaceFileContent{std::move(*bytes), false};
}

bool workspace_agents_md_exists(const fs::path& root) {
  std::error_code error;
  (void)fs::status(root / "AGENTS.md", error);
  return !error;
}

}  // namespace zazava::workspaces
