#include "zelm/server/routes/zazava/state_file.h"

#include "common/util/atomic_file.h"
#include "common/util/private_folder.h"

#include <system_error>

namespace zelm::target_route {

std::expected<void, std::string> replace_state_file(const std::filesystem::path& path,
                                                    std::string_view text) {
  // The folders are the user's alone, as the files are.
  if (path.has_parent_path()) {
    if (auto created = ::zazava::create_private_folders(path.parent_path()); !created)
      return created;
  }
  return ::zazava::write_file_atomically(path, text, 0600);
}

std::expected<std::optional<std::string>, std::string> read_state_file(
    const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) return std::optional<std::string>();
  auto text = ::zazava::read_file(path);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

}  // namespace zelm::target_route
