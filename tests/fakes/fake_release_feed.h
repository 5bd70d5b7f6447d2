#pragma once

// A local stand-in for the agent's release sources, on 127.0.0.1 with a free
// port: GitHub's REST answer for the latest release
// (GET /repos/dadeze/codex/releases/latest), the product's release manifest
// (GET /api/codex/releases/latest), and release assets
// (GET /download/<name>). Each answer is set by the test; unset ones are 404.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zazava::testing {

struct FakeAnswer {
  unsigned status = 200;
  std::string body;
  // Empty: no Content-Type header at all.
  std::string content_type = "application/json";
};

// One member of a tar archive.
struct TarMember {
  std::string name;
  std::string content;
  unsigned mode = 0755;
  char type = '0';  // '0' file, '2' symbolic link (content = link target)
};

// A gzip-compressed ustar archive of the members.
std::string make_tar_gz(const std::vector<TarMember>& members);

// A shell script that behaves like `codex`: `--version` prints
// "codex-cli <version>", `app-server --help` exits 0.
std::string fake_codex_script(const std::string& version);

class FakeReleaseFeed {
 public:
  FakeReleaseFeed();
  ~FakeReleaseFeed();
  FakeReleaseFeed(const FakeReleaseFeed&) = delete;
  FakeReleaseFeed& operator=(const FakeReleaseFeed&) = delete;

  // http://127.0.0.1:PORT
  std::string base_url() const;

  void set_official(FakeAnswer answer);
  void set_fallback(FakeAnswer answer);
  // Served at /download/<name>.
  void set_asset(const std::string& name, std::string bytes);
  std::string asset_url(const std::string& name) const;

  // GitHub's answer for `tag` listing one asset, with its size and, when
  // given, its "sha256:" digest (the bytes need not be the asset's: a test
  // can publish wrong ones).
  std::string github_release_json(const std::string& tag, const std::string& asset_name,
                                  std::uint64_t size,
                                  const std::optional<std::string>& sha256) const;

  // How many requests each path received.
  int hits(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zazava::testing
