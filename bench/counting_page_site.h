#pragma once

// A front end the bridge can serve for the page benches: the real bridge
// shim and a page that counts one event; the page answers `benchUntil(n)`
// once it has counted n events. Needs the front end's build (web/dist).

#include "common/util/atomic_file.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zazava::bench {

inline constexpr std::string_view kCountingPage = R"(<html><head></head><body><script>
window.benchCount = 0;
let waiters = [];
const settle = () => { waiters = waiters.filter((w) => (window.benchCount >= w.n ? (w.resolve(window.benchCount), false) : true)); };
window.benchReady = window.__ZAZAVA__.event.listen("zazava://bench", () => { window.benchCount += 1; settle(); });
window.benchUntil = (n) => new Promise((resolve) => { waiters.push({ n, resolve }); settle(); });
</script></body></html>)";

// Writes the shim, the page and the inventory the bridge reads into `root`.
inline std::expected<void, std::string> write_counting_page_site(
    const std::filesystem::path& root) {
  const auto shim =
      zazava::read_file(std::filesystem::path(ZAZAVA_SOURCE_DIR) / "web/dist/bridge/shim.js");
  if (!shim) return std::unexpected("no front-end build: " + shim.error());
  std::filesystem::create_directories(root / "bridge");
  (void)zazava::write_file_atomically(root / "bridge/shim.js", *shim, 0644);
  (void)zazava::write_file_atomically(root / "index.html", std::string(kCountingPage), 0644);
  (void)zazava::write_file_atomically(
      root / "zazava-context.json",
      R"({"assets":{"/index.html":{"contentType":"text/html; charset=utf-8"},)"
      R"("/bridge/shim.js":{"contentType":"text/javascript; charset=utf-8"}},)"
      R"("csp":{"directives":{"default-src":["'self'"],"script-src":["'self'","'unsafe-inline'"]}},)"
      R"("bridgeShim":"/bridge/shim.js"})",
      0644);
  return {};
}

}  // namespace zazava::bench
