#include "desktop/bridge/text_files.h"

#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "common/util/regular_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zazava::bridge {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInvalidUtf8Text = "stream did not contain valid UTF-8";

std::string os_error_text(int error) {
  return fmt::format("{} (os error {})", std::strerror(error), error);
}

struct ReadFailure {
  int error = 0;  // errno, or 0 for a file refused for its type, size or content
  std::string text;
};

std::expected<std::string, ReadFailure> read_utf8(const fs::path& path) {
  auto content = read_regular_file(path, kTextFileReadLimit);
  if (!content) {
    const FileReadError& failure = content.error();
    if (failure.system_error != 0) {
      return std::unexpected(
          ReadFailure{failure.system_error, os_error_text(failure.system_error)});
    }
    return std::unexpected(ReadFailure{0, failure.text()});
  }
  if (!text::is_valid_utf8(*content)) {
    return std::unexpected(ReadFailure{0, std::string(kInvalidUtf8Text)});
  }
  return std::move(*content);
}

std::expected<void, std::string> create_parent_folders(const fs::path& path) {
  const fs::path parent = path.parent_path();
  if (parent.empty()) return {};
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("Failed to create {}: {}", parent.string(), os_error_text(ec.value())));
  }
  return {};
}

std::expected<fs::path, std::string> home_folder() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && text::is_valid_utf8(value)) return fs::path(value);
  }
  return std::unexpected(std::string(kNoHomeFolderText));
}

// The agent's configuration file: in CODEX_HOME when that is set (where the
// agent itself reads it), else in ~/.codex.
std::expected<fs::path, std::string> codex_config_file() {
  const char* codex_home = std::getenv("CODEX_HOME");
  if (codex_home != nullptr && *codex_home != '\0' && text::is_valid_utf8(codex_home)) {
    return fs::path(codex_home) / "config.toml";
  }
  auto home = home_folder();
  if (!home) return std::unexpected(home.error());
  return *home / ".codex" / "config.toml";
}

bool is_placeholder_name(std::string_view name) {
  for (unsigned char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// Adds the section of a provider that another tool fills in later, unless
// the configuration already names it.
std::expected<void, std::string> ensure_placeholder_provider(std::string_view name) {
  if (!is_placeholder_name(name)) return std::unexpected(std::string(kBadPlaceholderNameText));
  auto found = codex_config_file();
  if (!found) return std::unexpected(found.error());
  const fs::path& config = *found;
  if (auto created = create_parent_folders(config); !created) return created;
  std::string text;
  if (auto read = read_utf8(config)) {
    text = std::move(*read);
  } else if (read.error().error != ENOENT) {
    return std::unexpected(
        fmt::format("Failed to read {}: {}", config.string(), read.error().text));
  }
  const std::string header = fmt::format("[model_providers.{}]", name);
  if (text.find(header) != std::string::npos) return {};
  if (!text.empty()) {
    if (!text.ends_with('\n')) text += '\n';
    text += '\n';
  }
  text += "# 用来被外部替换的provider\n";
  text += header + "\n";
  text += fmt::format("name = \"{}\"\n", name);
  text += "base_url = \"\"\n";
  text += "wire_api = \"responses\"\n";
  text += "requires_dadeze_auth = true\n";
  text += "experimental_bearer_token = \"\"\n";
  // Written beside and renamed over: a failed write leaves the user's
  // configuration as it was. A new file may come to hold a token: 0600.
  if (auto written = replace_user_file_atomically(config, text, 0600); !written) {
    return std::unexpected(fmt::format("Failed to write {}: {}", config.string(), written.error()));
  }
  return {};
}

}  // namespace

std::expected<std::string, std::string> read_whole_text_file(std::string_view path) {
  auto content = read_utf8(fs::path(path));
  if (!content)
    return std::unexpected(fmt::format("Failed to read {}: {}", path, content.error().text));
  return std::move(*content);
}

std::expected<std::string, std::string> read_codex_config_text() {
  auto found = codex_config_file();
  if (!found) return std::unexpected(found.error());
  const fs::path& config = *found;
  auto content = read_utf8(config);
  if (content) return std::move(*content);
  if (content.error().error == ENOENT) return std::string();
  return std::unexpected(
      fmt::format("Failed to read {}: {}", config.string(), content.error().text));
}

std::expected<std::string, std::string> write_profile_config_toml(
    std::string_view path, std::string_view content,
    const std::optional<std::string>& placeholder_provider_name) {
  // The system would write the file named by the text before the NUL.
  if (path_has_nul(path)) {
    return std::unexpected(fmt::format("Failed to write {}: {}", path, kPathHasNulText));
  }
  if (placeholder_provider_name) {
    const auto name = text::trim_white_space(*placeholder_provider_name);
    if (!name.empty()) {
      if (auto ensured = ensure_placeholder_provider(name); !ensured) {
        return std::unexpected(ensured.error());
      }
    }
  }
  const fs::path script(path);
  if (auto created = create_parent_folders(script); !created) {
    return std::unexpected(created.error());
  }
  // The script may carry a supplier's token: it is written for the user alone.
  if (auto written = write_file_atomically(script, content); !written) {
    return std::unexpected(fmt::format("Failed to write {}: {}", path, written.error()));
  }
  return std::string(path);
}

}  // namespace zazava::bridge
