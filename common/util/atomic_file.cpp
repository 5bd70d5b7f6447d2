#include "common/util/atomic_file.h"

#include "common/util/file_descriptor.h"
#include "common/util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

namespace zazava {
namespace {

std::string errno_text(int err) {
  return std::strerror(err);
}

std::string random_suffix() {
  std::random_device device;
  return fmt::format("{:08x}", device());
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view contents, unsigned mode) {
  if (path_has_nul(path.native())) {
    return std::unexpected(fmt::format("cannot write {}: {}", path.string(), kPathHasNulText));
  }
  const std::filesystem::path temp =
      path.parent_path() / fmt::format(".{}.{}.tmp", path.filename().string(), random_suffix());
  FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) {
    return std::unexpected(fmt::format("cannot create {}: {}", temp.string(), errno_text(errno)));
  }
  // The umask may have narrowed the mode; set it exactly.
  ::fchmod(fd.get(), mode);
  std::string_view rest = contents;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd.get(), rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::unlink(temp.c_str());
      return std::unexpected(fmt::format("cannot write {}: {}", temp.string(), errno_text(err)));
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(fd.get()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(fmt::format("cannot sync {}: {}", temp.string(), errno_text(err)));
  }
  ::close(fd.release());
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(fmt::format("cannot replace {}: {}", path.string(), errno_text(err)));
  }
  // Make the rename itself durable.
  FileDescriptor dir(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

std::expected<void, std::string> replace_user_file_atomically(const std::filesystem::path& path,
                                                              std::string_view contents,
                                                              unsigned new_file_mode) {
  std::error_code error;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(path, error)) {
    // Renaming over the link would turn a linked configuration (dotfiles
    // kept elsewhere) into a plain copy.
    target = std::filesystem::weakly_canonical(path, error);
    if (error) {
      return std::unexpected(
          fmt::format("cannot resolve the link {}: {}", path.string(), error.message()));
    }
  }
  struct stat existing {};
  unsigned mode = new_file_mode;
  if (::stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else if (errno != ENOENT) {
    return std::unexpected(
        fmt::format("cannot inspect {}: {}", target.string(), errno_text(errno)));
  }
  return write_file_atomically(target, contents, mode);
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::unexpected(fmt::format("cannot open {}: {}", path.string(), errno_text(errno)));
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    return std::unexpected(fmt::format("cannot read {}", path.string()));
  }
  return std::move(buffer).str();
}

}  // namespace zazava
