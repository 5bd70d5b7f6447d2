#include "desktop/embedded_web/embedded_asset_source.h"

#include "desktop/bridge/asset_store.h"
#include "desktop/embedded_web/embedded_table.h"

#include "common/util/atomic_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <boost/json/parse.hpp>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// The table built into the program against the front end's build it was made
// from (web/dist), served through the same store the windows are.
namespace zazava::embedded_web {
namespace {

const std::filesystem::path kDist = std::filesystem::path(ZAZAVA_SOURCE_DIR) / "web" / "dist";

std::string on_disk(std::string_view path) {
  auto bytes = read_file(kDist / std::filesystem::path(path).relative_path());
  EXPECT_TRUE(bytes) << bytes.error();
  return bytes.value_or("");
}

std::string csp_hash(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string base64(4 * ((length + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                  static_cast<int>(length));
  return fmt::format("'sha256-{}'", base64);
}

class EmbeddedFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = bridge::AssetStore::open(embedded_asset_source());
    ASSERT_TRUE(store) << store.error();
    store_.emplace(std::move(*store));
    auto disk = bridge::AssetStore::open(bridge::folder_asset_source(kDist));
    ASSERT_TRUE(disk) << disk.error();
    disk_.emplace(std::move(*disk));
  }

  std::optional<bridge::AssetStore> store_;
  std::optional<bridge::AssetStore> disk_;
};

TEST_F(EmbeddedFrontEndTest, HoldsEveryFileOfTheBuildAndNoSourceMap) {
  const auto inventory = boost::json::parse(on_disk("/zazava-context.json"));
  const auto& assets = inventory.at("assets").as_object();
  ASSERT_FALSE(assets.empty());
  const auto source = embedded_asset_source();
  for (const auto& [path, entry] : assets) {
    auto bytes = source->read(path);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, on_disk(path)) << path;
  }
  // The inventory rides along; every other entry is a listed file.
  EXPECT_EQ(embedded_files().size(), assets.size() + 1);
  std::size_t total = 0;
  for (const auto& file : embedded_files()) {
    EXPECT_FALSE(file.path.ends_with(".map")) << file.path;
    total += file.size;
  }
  EXPECT_LT(embedded_blob().size(), total / 2);
  EXPECT_FALSE(source->read("/index").has_value());
}

TEST_F(EmbeddedFrontEndTest, ResolvesRequestsAsTheBuildFolderDoes) {
  struct Case {
    std::string request;
    std::string page;
  };
  const Case cases[] = {
      {"/", "/index.html"},
      {"/dynamic-island/", "/dynamic-island/index.html"},
      {"/dynamic-island", "/dynamic-island/index.html"},
      {"/new-tab", "/new-tab.html"},
      {"/settings", "/index.html"},
      {"/settings/providers/", "/index.html"},
      // Traversal finds nothing in an exact-match table: the application page.
      {"/%2e%2e/etc/passwd", "/index.html"},
      {"/..%2f..%2f..%2fetc%2fpasswd", "/index.html"},
      {"/%2e%2e%2fzazava-context.json", "/index.html"},
      // The inventory is read by the program, never served.
      {"/zazava-context.json", "/index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store_->resolve(c.request), c.page) << c.request;
    auto served = store_->serve(c.request, {});
    EXPECT_EQ(served.message.result(), net::http::status::ok) << c.request;
    EXPECT_EQ(std::string(served.message[net::http::field::content_type]),
              "text/html; charset=utf-8")
        << c.request;
    // The page as the build folder serves it (the shim put in front).
    EXPECT_EQ(served.message.body(), disk_->serve(c.request, {}).message.body()) << c.request;
    EXPECT_EQ(served.message.body().find("root:"), std::string::npos) << c.request;
  }
}

TEST_F(EmbeddedFrontEndTest, ServesFilesDecompressedWithTheirContentType) {
  struct Case {
    std::string path;
    std::string content_type;
  };
  std::vector<Case> cases = {{"/icon.png", "image/png"},
                             {"/bridge/shim.js", "text/javascript; charset=utf-8"}};
  for (const auto& file : embedded_files()) {
    if (file.path.ends_with(".css"))
      cases.push_back({std::string(file.path), "text/css; charset=utf-8"});
    if (file.path.ends_with(".wasm")) cases.push_back({std::string(file.path), "application/wasm"});
  }
  for (const auto& c : cases) {
    auto served = store_->serve(c.path, {});
    EXPECT_EQ(served.message.result(), net::http::status::ok) << c.path;
    EXPECT_EQ(std::string(served.message[net::http::field::content_type]), c.content_type)
        << c.path;
    EXPECT_EQ(served.message.body(), on_disk(c.path)) << c.path;
    EXPECT_TRUE(std::string(served.message["Content-Security-Policy"]).empty()) << c.path;
  }
}

TEST_F(EmbeddedFrontEndTest, PagePolicyHoldsItsInlineScriptsAndEveryScriptFile) {
  std::vector<std::string> script_hashes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kDist)) {
    const auto extension = entry.path().extension();
    if (extension == ".js" || extension == ".mjs") {
      auto bytes = read_file(entry.path());
      ASSERT_TRUE(bytes) << bytes.error();
      script_hashes.push_back(csp_hash(*bytes));
    }
  }
  ASSERT_FALSE(script_hashes.empty());
  const std::regex inline_script(R"(<script\b([^>]*)>([\s\S]*?)</script>)", std::regex::icase);
  std::size_t inline_scripts = 0;
  for (const std::string page :
       {"/index.html", "/dynamic-island/index.html", "/404.html", "/new-tab.html"}) {
    auto served = store_->serve(page, {"ws://127.0.0.1:1"});
    const std::string policy(served.message["Content-Security-Policy"]);
    std::string script_src = policy.substr(policy.find("script-src"));
    script_src = script_src.substr(0, script_src.find(';'));
    for (const auto& hash : script_hashes)
      EXPECT_NE(script_src.find(hash), std::string::npos) << page << " lacks " << hash;
    const std::string html = on_disk(page);
    for (std::sregex_iterator it(html.begin(), html.end(), inline_script), end; it != end; ++it) {
      if ((*it)[1].str().find("src=") != std::string::npos || (*it)[2].length() == 0) continue;
      ++inline_scripts;
      EXPECT_NE(script_src.find(csp_hash((*it)[2].str())), std::string::npos)
          << page << " lacks the hash of " << (*it)[2].str().substr(0, 80);
    }
    EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("ws://127.0.0.1:1"), std::string::npos) << policy;
  }
  EXPECT_GT(inline_scripts, 0u);
}

}  // namespace
}  // namespace zazava::embedded_web
