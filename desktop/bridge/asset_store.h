#pragma once

// The front end's build, served to the windows under the application origin.
// The build's inventory (zazava-context.json beside the pages) lists every
// file that may be served with its content type, the content security policy
// and the script hashes it is extended by, and the bridge shim that every
// page loads before its own scripts. Only files of the inventory are served.

#include "common/net/http_types.h"
#include "desktop/bridge/asset_source.h"

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::bridge {

inline constexpr std::string_view kWebContextFileName = "zazava-context.json";
// Placeholders a page may hold where the request's nonces go.
inline constexpr std::string_view kScriptNoncePlaceholder = "__ZAZAVA_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__ZAZAVA_STYLE_NONCE__";

class AssetStore {
 public:
  // Reads the inventory of the build that `source` holds.
  static std::expected<AssetStore, std::string> open(std::shared_ptr<const AssetSource> source);

  // The inventory path that a request path resolves to: one trailing "/"
  // removed, percent-decoded, the leading "/" removed (empty: "index.html");
  // then the path, the path with ".html", the path with "/index.html", and
  // last the application page "/index.html".
  std::string resolve(std::string_view request_path) const;

  // The answer for a request path. HTML pages get the content security
  // policy, extended by `extra_connect_sources` (the bridge's own origin),
  // and the bridge shim as their first script.
  net::Response serve(std::string_view request_path,
                      const std::vector<std::string>& extra_connect_sources) const;

  // The policy of one page (an inventory path), nonces not filled in.
  std::string content_security_policy(std::string_view page,
                                      const std::vector<std::string>& extra_connect_sources) const;

 private:
  struct Asset {
    std::string content_type;
  };

  std::shared_ptr<const AssetSource> source_;
  std::map<std::string, Asset, std::less<>> assets_;
  std::map<std::string, std::vector<std::string>> directives_;
  std::vector<std::string> script_hashes_;
  std::map<std::string, std::vector<std::string>, std::less<>> page_script_hashes_;
  std::string bridge_shim_;
};

}  // namespace zazava::bridge
