#include "desktop/file_walks/file_walks.h"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string_view>

#include "common/text/unicode_text.h"

namespace zazava::file_walks {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> kSkippedFolders = {".git", ".next", "target",
                                                             ".cargo-home", "node_modules"};
constexpr std::array<std::string_view, 17> kAcceptedExtensions = {
    "md",   "txt", "log", "csv", "json", "pdf", "doc",  "docx", "xls",
    "xlsx", "zip", "png", "jpg", "jpeg", "gif", "webp", "bmp"};

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffset = 11'644'473'600;

std::string display(const fs::path& path) {
  return text::to_valid_utf8(path.native());
}

// The OS message followed by its code, as the I/O layer displays it.
std::string os_error(int error) {
  return fmt::format("{} (os error {})", std::error_code(error, std::generic_category()).message(),
                     error);
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Reads the next entry; false at the end. `error` is set when the listing
// reports an error instead of an entry.
bool next_entry(DIR* dir, dirent*& entry, int& error) {
  errno = 0;
  entry = ::readdir(dir);
  if (!entry) {
    error = errno;
    return false;
  }
  return true;
}

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::int64_t file_time(const struct timespec& time) {
  return (static_cast<std::int64_t>(time.tv_sec) + kFileTimeEpochOffset) * 10'000'000 +
         time.tv_nsec / 100;
}

bool has_accepted_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  if (extension.empty() || !text::is_valid_utf8(extension)) return false;
  return std::ranges::find(kAcceptedExtensions, text::to_ascii_lower(extension)) !=
         kAcceptedExtensions.end();
}

}  // namespace

std::expected<void, std::string> copy_directory_recursive(const fs::path& source,
                                                          const fs::path& target) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(source.c_str()));
  if (!dir) {
    return std::unexpected(
        fmt::format("failed to read `{}`: {}", display(source), os_error(errno)));
  }
  dirent* entry = nullptr;
  int error = 0;
  while (next_entry(dir.get(), entry, error)) {
    if (is_dot_entry(entry->d_name)) continue;
    const fs::path from = source / entry->d_name;
    const fs::path to = target / entry->d_name;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems leave the kind out of the listing; ask without
      // following a link.
      struct stat info {};
      if (::lstat(from.c_str(), &info) != 0) {
        return std::unexpected(
            fmt::format("failed to read entry under `{}`: {}", display(source), os_error(errno)));
      }
      type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_LNK) continue;
    if (type == DT_DIR) {
      std::error_code ec;
      fs::create_directories(to, ec);
      if (ec) {
        return std::unexpected(
            fmt::format("failed to create `{}`: {}", display(to), os_error(ec.value())));
      }
      if (auto copied = copy_directory_recursive(from, to); !copied) return copied;
      continue;
    }
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      return std::unexpected(fmt::format("failed to copy `{}` to `{}`: {}", display(from),
                                         display(to), os_error(ec.value())));
    }
  }
  if (error != 0) {
    return std::unexpected(
        fmt::format("failed to read entry under `{}`: {}", display(source), os_error(error)));
  }
  return {};
}

void collect_candidate_files(const fs::path& folder, std::uint64_t depth, std::uint64_t& remaining,
                             std::vector<CandidateFile>& out) {
  if (depth > kMaxCandidateDepth || remaining == 0) return;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  dirent* entry = nullptr;
  int error = 0;
  while (true) {
    // A listing that fails part-way ends here: POSIX gives no next entry.
    if (!next_entry(dir.get(), entry, error)) return;
    if (is_dot_entry(entry->d_name)) continue;
    if (remaining == 0) return;
    const fs::path path = folder / entry->d_name;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) continue;  // dangling link, unreadable
    if (S_ISDIR(info.st_mode)) {
      if (std::ranges::find(kSkippedFolders, std::string_view(entry->d_name)) !=
          kSkippedFolders.end()) {
        continue;
      }
      collect_candidate_files(path, depth + 1, remaining, out);
      continue;
    }
    if (!S_ISREG(info.st_mode) || !has_accepted_extension(entry->d_name)) continue;
    out.push_back({path, file_time(info.st_mtim)});
    --remaining;
  }
}

}  // namespace zazava::file_walks
