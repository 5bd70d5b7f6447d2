#include "desktop/app_state_db/workspace_paths.h"

#include "common/text/unicode_text.h"

namespace zazava::app_state {
namespace {

constexpr std::string_view kUncVerbatimPrefix = R"(\\?\UNC\)";
constexpr std::string_view kVerbatimPrefix = R"(\\?\)";
constexpr std::string_view kDefaultWorkspaceName = "Workspace";

}  // namespace

std::string strip_verbatim_path_prefix(std::string_view path) {
  const std::string_view trimmed = text::trim_white_space(path);
  if (trimmed.starts_with(kUncVerbatimPrefix)) {
    return R"(\\)" + std::string(trimmed.substr(kUncVerbatimPrefix.size()));
  }
  if (trimmed.starts_with(kVerbatimPrefix)) {
    return std::string(trimmed.substr(kVerbatimPrefix.size()));
  }
  return std::string(trimmed);
}

std::string normalize_path_key(std::string_view path) {
  std::string key = strip_verbatim_path_prefix(path);
  while (!key.empty() && key.back() == '/')
    key.pop_back();
  return key;
}

std::string workspace_name_from_path(std::string_view path) {
  const std::string display = strip_verbatim_path_prefix(path);
  std::string_view rest = display;
  // Walk back over trailing separators and "." components.
  while (!rest.empty()) {
    if (rest.back() == '/') {
      rest.remove_suffix(1);
      continue;
    }
    const std::size_t slash = rest.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (last == ".") {
      rest.remove_suffix(last.size());
      continue;
    }
    if (last == "..") break;
    return std::string(last);
  }
  return std::string(kDefaultWorkspaceName);
}

bool path_key_is_strictly_inside(std::string_view folder, std::string_view path) {
  const std::string folder_key = normalize_path_key(folder);
  const std::string path_key = normalize_path_key(path);
  if (folder_key == path_key) return false;
  return path_key.size() > folder_key.size() + 1 && path_key.starts_with(folder_key) &&
         path_key[folder_key.size()] == '/';
}

}  // namespace zazava::app_state
