#include "desktop/codex_setup/standalone_release.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "common/process/completed_run.h"
#include "common/text/unicode_text.h"
#include "desktop/codex_setup/blocking_call.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/codex_setup/codex_probe.h"
#include "desktop/codex_setup/codex_version.h"
#include "desktop/codex_setup/hex_text.h"
#include "desktop/codex_setup/release_archive.h"

// g++ 12 misreads some coroutine frames as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zazava::codex_setup {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kReleaseInfoTimeout{15'000};

// A staging folder that is removed with everything in it when it goes.
class StagingDir {
 public:
  StagingDir() = default;
  static std::expected<StagingDir, std::string> create_in(const fs::path& parent) {
    std::string pattern = (parent / ".codex-update-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      return std::unexpected(
          fmt::format("cannot create a staging folder in {}: {}", parent.string(),
                      std::error_code(errno, std::generic_category()).message()));
    }
    return StagingDir(pattern);
  }
  StagingDir(StagingDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  StagingDir& operator=(StagingDir&&) = delete;
  ~StagingDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit StagingDir(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(1));
}

// The hex digits of a "sha256:<64 hex>" digest, lower-cased; none for any
// other form (then only the size is checked).
std::optional<std::string> published_sha256(const std::optional<std::string>& digest) {
  if (!digest) return std::nullopt;
  std::string_view text = text::trim_white_space(*digest);
  if (!text.starts_with("sha256:")) return std::nullopt;
  std::string hex = text::to_ascii_lower(text.substr(7));
  if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return std::nullopt;
  }
  return hex;
}

struct DownloadOutcome {
  std::uint64_t bytes = 0;
  unsigned status = 0;
};

asio::awaitable<std::expected<DownloadOutcome, std::string>> download_asset(
    const GithubReleaseAsset& asset, const fs::path& file,
    std::chrono::steady_clock::time_point deadline, asio::any_io_executor blocking) {
  auto out = std::make_shared<std::ofstream>(file, std::ios::binary | std::ios::trunc);
  if (!*out) co_return std::unexpected(fmt::format("cannot create {}", file.string()));
  auto written = std::make_shared<std::uint64_t>(0);
  net::HttpClientRequest request;
  request.url = asset.browser_download_url;
  request.user_agent = std::string(kReleaseUserAgent);
  request.total_timeout = time_left(deadline);
  // More bytes than the release lists are refused while they arrive.
  request.max_body_bytes = static_cast<std::size_t>(asset.size);
  request.on_body = [out, written](std::string_view piece) {
    out->write(piece.data(), static_cast<std::streamsize>(piece.size()));
    *written += piece.size();
    return static_cast<bool>(*out);
  };
  auto response = co_await net::async_http_request(std::move(request), blocking);
  out->close();
  if (!response) {
    co_return std::unexpected(
        fmt::format("download of {} failed: {}", asset.name,
                    describe_http_error(HttpFailure::from_client_error(response.error()))));
  }
  co_return DownloadOutcome{*written, response->status};
}

asio::awaitable<std::expected<void, std::string>> verify_reported_version(
    const fs::path& program, const std::string& version, const CodexEnvironment& env) {
  auto options =
      codex_spawn_options(resolve_codex_command(program.string(), env), env, {"--version"});
  auto run = co_await process::run_to_completion(std::move(options), {kCodexProbeTimeout});
  if (!run) co_return std::unexpected("the downloaded codex does not start: " + run.error());
  if (run->timed_out || !run->status.success()) {
    co_return std::unexpected(
        std::string("the downloaded codex does not answer `codex --version`"));
  }
  auto reported = extract_codex_version(text::to_valid_utf8(run->out));
  if (reported != version) {
    co_return std::unexpected(fmt::format("the downloaded codex reports version {}, expected {}",
                                          reported.value_or("none"), version));
  }
  co_return std::expected<void, std::string>();
}

}  // namespace

std::string_view platform_release_target() {
#if defined(__aarch64__)
  return "aarch64-unknown-linux-musl";
#else
  return "x86_64-unknown-linux-musl";
#endif
}

std::string platform_release_asset_name() {
  return "codex-" + std::string(platform_release_target()) + ".tar.gz";
}

std::expected<fs::path, std::string> standalone_install_target(
    const std::optional<std::string>& located, const CodexEnvironment& env) {
  if (located) {
    std::error_code ec;
    fs::path canonical = fs::canonical(*located, ec);
    return ec ? fs::path(*located) : canonical;
  }
  if (auto install_dir = env.get_trimmed("CODEX_INSTALL_DIR")) {
    return fs::path(*install_dir) / "codex";
  }
  if (auto home = env.get_trimmed("HOME")) return fs::path(*home) / ".local" / "bin" / "codex";
  return std::unexpected(
      std::string("no install folder: neither CODEX_INSTALL_DIR nor HOME is set"));
}

std::expected<std::string, std::string> sha256_file_hex(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot read {}", path.string()));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(std::string("SHA-256 is not available"));
  }
  std::array<char, 64 * 1024> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    if (in.gcount() > 0) {
      EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  if (in.bad()) return std::unexpected(fmt::format("cannot read {}", path.string()));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  return lower_hex(digest, length);
}

asio::awaitable<std::expected<StandaloneInstallReport, std::string>> install_standalone_release(
    const ReleaseFeedConfig& feed, fs::path target, std::chrono::steady_clock::time_point deadline,
    const CodexEnvironment& env, asio::any_io_executor blocking) {
  // No temporaries with destructors inside co_await expressions: g++ 12
  // may destroy them twice.
  const std::string release_url = feed.official_url();
  auto release = co_await fetch_release_json<GithubReleaseWithAssets>(
      release_url, std::min(time_left(deadline), kReleaseInfoTimeout), blocking);
  if (!release) co_return std::unexpected("release check failed: " + release.error());
  auto version = normalize_codex_release_tag(release->tag_name);
  if (!version) co_return std::unexpected(std::move(version.error()));

  const std::string asset_name = platform_release_asset_name();
  auto asset = std::ranges::find(release->assets, asset_name, &GithubReleaseAsset::name);
  if (asset == release->assets.end()) {
    co_return std::unexpected(
        fmt::format("the release {} has no asset {}", release->tag_name, asset_name));
  }
  if (asset->size == 0 || asset->size > kMaxReleaseDownloadBytes) {
    co_return std::unexpected(
        fmt::format("the release lists {} bytes for {}; at most {} are accepted", asset->size,
                    asset_name, kMaxReleaseDownloadBytes));
  }
  const auto expected_sha256 = published_sha256(asset->digest);

  const fs::path folder = target.parent_path();
  auto staging =
      co_await run_blocking(blocking, [&folder]() -> std::expected<StagingDir, std::string> {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
          return std::unexpected(
              fmt::format("cannot create {}: {}", folder.string(), ec.message()));
        return StagingDir::create_in(folder);
      });
  if (!staging) co_return std::unexpected(std::move(staging.error()));

  const fs::path archive = staging->path() / asset_name;
  auto download = co_await download_asset(*asset, archive, deadline, blocking);
  if (!download) co_return std::unexpected(std::move(download.error()));
  if (download->status < 200 || download->status > 299) {
    co_return std::unexpected(
        fmt::format("download of {} returned HTTP status {}", asset_name, download->status));
  }
  if (download->bytes != asset->size) {
    co_return std::unexpected(fmt::format("download of {} is {} bytes; the release lists {}",
                                          asset_name, download->bytes, asset->size));
  }

  const fs::path unpacked = staging->path() / "codex";
  auto checked = co_await run_blocking(blocking, [&]() -> std::expected<void, std::string> {
    if (expected_sha256) {
      auto actual = sha256_file_hex(archive);
      if (!actual) return std::unexpected(std::move(actual.error()));
      if (*actual != *expected_sha256) {
        return std::unexpected(
            fmt::format("download of {} does not match its published SHA-256 digest", asset_name));
      }
    }
    const std::vector<std::string> members{"codex",
                                           "codex-" + std::string(platform_release_target())};
    auto extracted = extract_release_member(archive, members, unpacked, kMaxUnpackedCodexBytes);
    if (!extracted) return std::unexpected(std::move(extracted.error()));
    return {};
  });
  if (!checked) co_return std::unexpected(std::move(checked.error()));

  auto verified = co_await verify_reported_version(unpacked, *version, env);
  if (!verified) co_return std::unexpected(std::move(verified.error()));

  auto replaced = co_await run_blocking(blocking, [&]() -> std::expected<void, std::string> {
    std::error_code ec;
    fs::rename(unpacked, target, ec);
    if (ec)
      return std::unexpected(fmt::format("cannot replace {}: {}", target.string(), ec.message()));
    return {};
  });
  if (!replaced) co_return std::unexpected(std::move(replaced.error()));

  StandaloneInstallReport report;
  report.version = *version;
  report.target = target;
  report.summary = fmt::format("Downloaded {} ({} bytes{}) and installed codex {} at {}",
                               asset_name, asset->size, expected_sha256 ? ", SHA-256 verified" : "",
                               *version, target.string());
  co_return report;
}

}  // namespace zazava::codex_setup
