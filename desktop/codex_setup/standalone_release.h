#pragma once

// The standalone install method on Linux: the release asset for this
// platform is downloaded from the release feed and verified (its size, and
// the SHA-256 digest where the feed publishes one) in a staging folder beside
// the installed program; only the executable is unpacked from it, it must
// report the release's version, and only then does one rename replace the
// installed program. Until that rename nothing of the old program changes.
//
// No install script is downloaded or run.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "desktop/codex_setup/codex_environment.h"
#include "desktop/codex_setup/codex_install_method.h"
#include "desktop/codex_setup/codex_release_feed.h"

namespace zazava::codex_setup {

inline constexpr std::uint64_t kMaxReleaseDownloadBytes = 512ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxUnpackedCodexBytes = 1024ull * 1024 * 1024;

struct GithubReleaseAsset {
  std::string name;
  std::uint64_t size = 0;
  std::string browser_download_url;
  // "sha256:<hex>" where the feed publishes a digest.
  std::optional<std::string> digest;
};

struct GithubReleaseWithAssets {
  std::string tag_name;
  std::vector<GithubReleaseAsset> assets;
};

// "x86_64-unknown-linux-musl" or "aarch64-unknown-linux-musl".
std::string_view platform_release_target();
// "codex-<target>.tar.gz".
std::string platform_release_asset_name();

// Where the standalone method installs: the located program (links
// resolved), else $CODEX_INSTALL_DIR/codex, else ~/.local/bin/codex.
std::expected<std::filesystem::path, std::string> standalone_install_target(
    const std::optional<std::string>& located, const CodexEnvironment& env);

// Lower-case hex SHA-256 of a file.
std::expected<std::string, std::string> sha256_file_hex(const std::filesystem::path& path);

struct StandaloneInstallReport {
  std::string version;
  std::filesystem::path target;
  std::string summary;  // what was done, for the command's stdout
};

// Installs the latest release at `target`. Every step must finish before
// `deadline`; the error text says what failed.
boost::asio::awaitable<std::expected<StandaloneInstallReport, std::string>>
install_standalone_release(const ReleaseFeedConfig& feed, std::filesystem::path target,
                           std::chrono::steady_clock::time_point deadline,
                           const CodexEnvironment& env, boost::asio::any_io_executor blocking);

}  // namespace zazava::codex_setup

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::GithubReleaseAsset> {
  using R = zazava::codex_setup::GithubReleaseAsset;
  static constexpr std::string_view name = "GithubReleaseAsset";
  static constexpr auto fields =
      std::tuple{field("name", &R::name).required(), field("size", &R::size).required(),
                 field("browser_download_url", &R::browser_download_url).required(),
                 field("digest", &R::digest)};
};

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::GithubReleaseWithAssets> {
  using R = zazava::codex_setup::GithubReleaseWithAssets;
  static constexpr std::string_view name = "GithubReleaseWithAssets";
  static constexpr auto fields =
      std::tuple{field("tag_name", &R::tag_name).required(), field("assets", &R::assets)};
};
