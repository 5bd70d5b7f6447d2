#include "desktop/bridge/asset_store.h"

#include "common/json/record.h"
#include "common/net/extractors.h"
#include "desktop/bridge/window_registry.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace zazava::bridge {
namespace {

// The parts of the build's inventory the server reads.
struct InventoryAsset {
  std::string content_type;
};
struct InventoryPolicy {
  std::map<std::string, std::vector<std::string>> directives;
};
struct Inventory {
  std::map<std::string, InventoryAsset> assets;
  InventoryPolicy csp;
  std::vector<std::string> script_hashes;
  std::map<std::string, std::vector<std::string>> page_script_hashes;
  std::string bridge_shim;
};

// An inventory path names a file below the root: "/" then segments that are
// neither empty nor "." nor "..".
bool is_safe_asset_path(std::string_view path) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos ||
      path.find('\\') != std::string_view::npos) {
    return false;
  }
  std::string_view rest = path.substr(1);
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest = rest.substr(slash + 1);
  }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string inject_shim(std::string html, std::string_view shim_path) {
  const std::string tag = fmt::format("<script src=\"{}\"></script>", shim_path);
  auto head = html.find("<head");
  if (head != std::string::npos) {
    const auto end = html.find('>', head);
    if (end != std::string::npos) {
      html.insert(end + 1, tag);
      return html;
    }
  }
  return tag + html;
}

}  // namespace
}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::InventoryAsset> {
  static constexpr std::string_view name = "InventoryAsset";
  static constexpr auto fields =
      std::tuple{field("contentType", &zazava::bridge::InventoryAsset::content_type).required()};
};
template <>
struct zazava::json::RecordTraits<zazava::bridge::InventoryPolicy> {
  static constexpr std::string_view name = "InventoryPolicy";
  static constexpr auto fields =
      std::tuple{field("directives", &zazava::bridge::InventoryPolicy::directives)};
};
template <>
struct zazava::json::RecordTraits<zazava::bridge::Inventory> {
  using I = zazava::bridge::Inventory;
  static constexpr std::string_view name = "Inventory";
  static constexpr auto fields = std::tuple{
      field("assets", &I::assets).required(), field("csp", &I::csp),
      field("scriptHashes", &I::script_hashes), field("pageScriptHashes", &I::page_script_hashes),
      field("bridgeShim", &I::bridge_shim)};
};

namespace zazava::bridge {

std::expected<AssetStore, std::string> AssetStore::open(std::shared_ptr<const AssetSource> source) {
  const std::string path = fmt::format("{} in {}", kWebContextFileName, source->describe());
  auto text = source->read(fmt::format("/{}", kWebContextFileName));
  if (!text) return std::unexpected(fmt::format("Failed to read {}: {}", path, text.error()));
  auto inventory = json::from_json<Inventory>(*text);
  if (!inventory) {
    return std::unexpected(fmt::format("Failed to read {}: {}", path, inventory.error()));
  }
  AssetStore store;
  store.source_ = std::move(source);
  for (auto& [asset_path, asset] : inventory->assets) {
    if (!is_safe_asset_path(asset_path)) {
      return std::unexpected(fmt::format("{}: asset path `{}` leaves the build", path, asset_path));
    }
    store.assets_.emplace(asset_path, Asset{std::move(asset.content_type)});
  }
  if (!store.assets_.contains("/index.html")) {
    return std::unexpected(fmt::format("{}: the build has no /index.html", path));
  }
  store.directives_ = std::move(inventory->csp.directives);
  store.script_hashes_ = std::move(inventory->script_hashes);
  for (auto& [page, hashes] : inventory->page_script_hashes)
    store.page_script_hashes_.emplace(page, std::move(hashes));
  if (store.assets_.contains(inventory->bridge_shim)) store.bridge_shim_ = inventory->bridge_shim;
  return store;
}

std::string AssetStore::resolve(std::string_view request_path) const {
  std::string_view trimmed = request_path;
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string path = net::percent_decode(trimmed);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html"};
  for (const auto& candidate : candidates) {
    if (assets_.contains(candidate)) return candidate;
  }
  spdlog::debug("Asset `{}` not found; fallback to index.html", path);
  return "/index.html";
}

std::string AssetStore::content_security_policy(
    std::string_view page, const std::vector<std::string>& extra_connect_sources) const {
  auto directives = directives_;
  auto& connect = directives["connect-src"];
  connect.insert(connect.end(), extra_connect_sources.begin(), extra_connect_sources.end());
  auto& scripts = directives["script-src"];
  scripts.insert(scripts.end(), script_hashes_.begin(), script_hashes_.end());
  if (auto found = page_script_hashes_.find(page); found != page_script_hashes_.end()) {
    scripts.insert(scripts.end(), found->second.begin(), found->second.end());
  }
  std::string policy;
  for (const auto& [name, sources] : directives) {
    if (!policy.empty()) policy += "; ";
    policy += name;
    for (const auto& source : sources)
      policy += " " + source;
  }
  return policy;
}

net::Response AssetStore::serve(std::string_view request_path,
                                const std::vector<std::string>& extra_connect_sources) const {
  const std::string path = resolve(request_path);
  const auto& asset = assets_.find(path)->second;
  auto bytes = source_->read(path);
  if (!bytes) {
    spdlog::warn("[zazava bridge] asset {} unreadable: {}", path, bytes.error());
    return net::make_text_response(net::http::status::not_found, "Not Found");
  }
  const bool is_page = asset.content_type.starts_with("text/html");
  if (!is_page)
    return net::make_response(net::http::status::ok, std::move(*bytes), asset.content_type);

  std::string page = std::move(*bytes);
  if (!bridge_shim_.empty()) page = inject_shim(std::move(page), bridge_shim_);
  // A nonce goes into the policy only for a page that asks for one: a nonce
  // in a directive turns its 'unsafe-inline' off.
  std::vector<std::string> connect = extra_connect_sources;
  std::string policy = content_security_policy(path, connect);
  for (const auto& [placeholder, directive] :
       {std::pair{kScriptNoncePlaceholder, std::string_view("script-src")},
        std::pair{kStyleNoncePlaceholder, std::string_view("style-src")}}) {
    if (page.find(placeholder) == std::string::npos) continue;
    const std::string nonce = make_bridge_token().substr(0, 32);
    replace_all(page, placeholder, nonce);
    const auto at = policy.find(std::string(directive) + " ");
    if (at != std::string::npos) {
      policy.insert(at + directive.size(), fmt::format(" 'nonce-{}'", nonce));
    }
  }
  auto response = net::make_response(net::http::status::ok, std::move(page), asset.content_type);
  response.message.set("Content-Security-Policy", policy);
  response.message.set(net::http::field::cache_control, "no-store");
  return response;
}

}  // namespace zazava::bridge
