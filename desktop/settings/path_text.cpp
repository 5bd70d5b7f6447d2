#include "desktop/settings/path_text.h"

#include <algorithm>

#include "common/text/unicode_text.h"

namespace zazava::settings {

std::string path_to_slash_string(const std::filesystem::path& path) {
  auto text = text::to_valid_utf8(path.native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace zazava::settings
