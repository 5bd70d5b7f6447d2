#include "desktop/codex_setup/release_archive.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace zazava::codex_setup {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 512;
// Extended-header payloads (long names, pax records) are small.
constexpr std::uint64_t kMaxExtendedHeader = 64 * 1024;

struct GzCloser {
  void operator()(gzFile_s* file) const { gzclose(file); }
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

class ArchiveReader {
 public:
  explicit ArchiveReader(gzFile file) : file_(file) {}

  // Reads exactly n bytes; false at a damaged stream or an early end.
  bool read(char* out, std::size_t n) {
    while (n > 0) {
      int chunk = static_cast<int>(std::min<std::size_t>(n, 1 << 20));
      int got = gzread(file_, out, static_cast<unsigned>(chunk));
      if (got <= 0) return false;
      out += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

  bool skip(std::uint64_t n) {
    char buffer[16 * 1024];
    while (n > 0) {
      std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof buffer));
      if (!read(buffer, chunk)) return false;
      n -= chunk;
    }
    return true;
  }

  // Reads to the end of the stream: gzip's trailer (CRC and length) is only
  // checked there.
  bool drain() {
    char buffer[16 * 1024];
    while (true) {
      int got = gzread(file_, buffer, sizeof buffer);
      if (got < 0) return false;
      if (got == 0) {
        // A stream cut short ends quietly; zlib only records the error.
        int code = Z_OK;
        gzerror(file_, &code);
        return code == Z_OK && gzeof(file_) == 1;
      }
    }
  }

  std::string error_text() {
    int code = 0;
    const char* message = gzerror(file_, &code);
    if (code == Z_OK || !message || !*message) return "unexpected end of data";
    return message;
  }

 private:
  gzFile file_;
};

std::optional<std::uint64_t> parse_size(const char* field, std::size_t length) {
  if (static_cast<unsigned char>(field[0]) & 0x80) {
    // Base-256: the remaining bits big-endian.
    std::uint64_t value = static_cast<unsigned char>(field[0]) & 0x7F;
    for (std::size_t i = 1; i < length; ++i) {
      if (value > (UINT64_MAX >> 8)) return std::nullopt;
      value = (value << 8) | static_cast<unsigned char>(field[i]);
    }
    return value;
  }
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < length && field[i] == ' ')
    ++i;
  bool digits = false;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value > (UINT64_MAX >> 3)) return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
    digits = true;
  }
  if (!digits) return std::nullopt;
  return value;
}

bool header_checksum_ok(const std::array<char, kBlock>& header) {
  auto stored = parse_size(header.data() + 148, 8);
  if (!stored) return false;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  }
  return sum == *stored;
}

std::string field_text(const char* field, std::size_t length) {
  return std::string(field, strnlen(field, length));
}

// The "path" record of a pax extended header, when there is one.
std::optional<std::string> pax_path(std::string_view records) {
  while (!records.empty()) {
    std::size_t space = records.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::size_t length = 0;
    for (char c : records.substr(0, space)) {
      if (c < '0' || c > '9') return std::nullopt;
      length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    if (length <= space + 1 || length > records.size()) return std::nullopt;
    std::string_view record = records.substr(space + 1, length - space - 2);  // without "\n"
    if (record.starts_with("path=")) return std::string(record.substr(5));
    records.remove_prefix(length);
  }
  return std::nullopt;
}

bool names_member(std::string_view path, std::span<const std::string> member_names) {
  while (path.starts_with("./"))
    path.remove_prefix(2);
  // Only plain relative names qualify; anything that climbs out is refused.
  if (path.empty() || path.starts_with('/') || path.find("..") != std::string_view::npos) {
    return false;
  }
  std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::ranges::find(member_names, base) != member_names.end();
}

std::uint64_t padded(std::uint64_t size) {
  return (size + kBlock - 1) / kBlock * kBlock;
}

}  // namespace

std::expected<std::uint64_t, std::string> extract_release_member(
    const fs::path& archive, std::span<const std::string> member_names, const fs::path& destination,
    std::uint64_t max_bytes) {
  std::unique_ptr<gzFile_s, GzCloser> file(gzopen(archive.c_str(), "rb"));
  if (!file) return std::unexpected(fmt::format("cannot open {}", archive.string()));
  ArchiveReader reader(file.get());
  auto damaged = [&] {
    return std::unexpected(fmt::format("the archive {} is damaged: {}", archive.filename().string(),
                                       reader.error_text()));
  };

  std::optional<std::string> next_name;
  std::optional<std::uint64_t> written;
  std::array<char, kBlock> header{};
  while (true) {
    if (!reader.read(header.data(), kBlock)) return damaged();
    if (std::ranges::all_of(header, [](char c) { return c == 0; })) break;
    if (!header_checksum_ok(header)) {
      return std::unexpected(fmt::format("the archive {} is damaged: bad header checksum",
                                         archive.filename().string()));
    }
    auto size = parse_size(header.data() + 124, 12);
    if (!size) return damaged();
    const char type = header[156];

    if (type == 'L' || type == 'x') {
      if (*size > kMaxExtendedHeader) return damaged();
      std::string payload(static_cast<std::size_t>(*size), '\0');
      if (!reader.read(payload.data(), payload.size())) return damaged();
      if (!reader.skip(padded(*size) - *size)) return damaged();
      if (type == 'L') {
        next_name = std::string(payload.c_str());
      } else if (auto path = pax_path(payload)) {
        next_name = *path;
      }
      continue;
    }

    std::string name = next_name.value_or("");
    next_name.reset();
    if (name.empty()) {
      name = field_text(header.data(), 100);
      if (std::string_view(header.data() + 257, 5) == "ustar") {
        std::string prefix = field_text(header.data() + 345, 155);
        if (!prefix.empty()) name = prefix + "/" + name;
      }
    }

    const bool regular = type == '0' || type == '\0';
    if (!written && regular && names_member(name, member_names)) {
      if (*size > max_bytes) {
        return std::unexpected(
            fmt::format("the archive member {} is larger than {} bytes", name, max_bytes));
      }
      Fd out{::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700)};
      if (out.fd < 0) {
        return std::unexpected(
            fmt::format("cannot create {}: {}", destination.string(), std::strerror(errno)));
      }
      char buffer[64 * 1024];
      std::uint64_t left = *size;
      while (left > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buffer));
        if (!reader.read(buffer, chunk)) return damaged();
        if (::write(out.fd, buffer, chunk) != static_cast<ssize_t>(chunk)) {
          return std::unexpected(
              fmt::format("cannot write {}: {}", destination.string(), std::strerror(errno)));
        }
        left -= chunk;
      }
      if (::fchmod(out.fd, 0755) != 0 || ::fsync(out.fd) != 0) {
        return std::unexpected(
            fmt::format("cannot finish {}: {}", destination.string(), std::strerror(errno)));
      }
      written = *size;
      if (!reader.skip(padded(*size) - *size)) return damaged();
      continue;
    }
    if (!reader.skip(padded(*size))) return damaged();
  }
  if (!reader.drain()) return damaged();
  if (!written) {
    return std::unexpected(fmt::format("the archive {} holds no {}", archive.filename().string(),
                                       fmt::join(member_names, " or ")));
  }
  return *written;
}

}  // namespace zazava::codex_setup
