#include "common/util/regular_file.h"

#include "common/util/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace zazava {

std::string FileReadError::text() const {
  switch (kind) {
    case Kind::path_has_nul:
      return std::string(kPathHasNulText);
    case Kind::not_regular:
      if (system_error != 0) break;
      return "not a regular file";
    case Kind::too_large:
      return fmt::format("file is larger than {} bytes", limit);
    case Kind::open_failed:
    case Kind::read_failed:
      break;
  }
  return std::strerror(system_error);
}

bool path_has_nul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path,
                                                            std::uint64_t max_bytes) {
  using Kind = FileReadError::Kind;
  if (path_has_nul(path.native())) return std::unexpected(FileReadError{Kind::path_has_nul});
  // O_NONBLOCK: opening a FIFO with no writer would wait for one. It changes
  // nothing for the regular files that are read below.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return std::unexpected(FileReadError{Kind::open_failed, errno});
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return std::unexpected(FileReadError{Kind::read_failed, errno});
  }
  if (S_ISDIR(info.st_mode)) {
    // The system's own word for it, as a read of the folder would give.
    return std::unexpected(FileReadError{Kind::not_regular, EISDIR});
  }
  if (!S_ISREG(info.st_mode)) return std::unexpected(FileReadError{Kind::not_regular});
  const auto stated = static_cast<std::uint64_t>(info.st_size);
  if (stated > max_bytes) {
    return std::unexpected(FileReadError{Kind::too_large, 0, stated, max_bytes});
  }

  std::string bytes;
  // The stated size is a hint only: files of /proc state 0, and a file may
  // grow while it is read, so the bound is checked on what arrives.
  bytes.reserve(static_cast<std::size_t>(stated));
  std::array<char, 64 * 1024> chunk{};
  while (true) {
    // One byte past the bound is enough to tell that the file exceeds it.
    const std::uint64_t remaining = max_bytes - bytes.size();
    const std::size_t room =
        remaining < chunk.size() ? static_cast<std::size_t>(remaining) + 1 : chunk.size();
    const ssize_t got = ::read(file.get(), chunk.data(), room);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(FileReadError{Kind::read_failed, errno});
    }
    if (got == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
    if (bytes.size() > max_bytes) {
      return std::unexpected(FileReadError{Kind::too_large, 0, bytes.size(), max_bytes});
    }
  }
  return bytes;
}

}  // namespace zazava
