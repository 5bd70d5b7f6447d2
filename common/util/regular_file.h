#pragma once

// Reading a file whose path a user (or a user's project) named. Such a path
// may lead anywhere: a FIFO whose read never returns, a device that never
// ends (/dev/zero), a sparse file of a terabyte. The reader opens without
// blocking, accepts regular files only (checked on the opened descriptor, so
// a link swapped in meanwhile changes nothing), checks the size before it
// reads and never holds more than the bound, even for a file that grows while
// it is read.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zazava {

struct FileReadError {
  enum class Kind {
    path_has_nul,  // the path text holds a NUL, which would cut it short
    open_failed,   // the system refused the open; `system_error` says why
    not_regular,   // a FIFO, socket or device; a folder, with EISDIR
    too_large,     // more than the bound; `size` is what was seen of it
    read_failed,   // a read failed; `system_error` says why
  };

  Kind kind;
  int system_error = 0;
  std::uint64_t size = 0;
  std::uint64_t limit = 0;

  // A plain sentence for an error message: the system's text for the
  // system's failures, our own for the rest.
  std::string text() const;
};

// The whole regular file at `path`, at most `max_bytes` long.
std::expected<std::string, FileReadError> read_regular_file(const std::filesystem::path& path,
                                                            std::uint64_t max_bytes);

// The refusal of a path text that holds a NUL: the system would take only
// the part before it ("launcher.sh\0.evil" names "launcher.sh").
inline constexpr std::string_view kPathHasNulText = "path contains a NUL character";
bool path_has_nul(std::string_view path);

}  // namespace zazava
