#include "desktop/providers/provider_model_catalog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/json/record.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::providers {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

TEST(CatalogFilePath, SlugsAndNoCollisions) {
  EXPECT_EQ(catalog_file_slug("managed::deepseek::Main"), "managed-deepseek-main");
  EXPECT_EQ(catalog_file_slug("GPT_5.1"), "gpt-5-1");
  EXPECT_EQ(catalog_file_slug("--A--b--"), "a-b");
  EXPECT_EQ(catalog_file_slug("Ünïcode"), "n-code");
  EXPECT_EQ(catalog_file_slug("工作"), "runtime-profile");
  EXPECT_EQ(catalog_file_slug(""), "runtime-profile");

  const fs::path dir = "/data";
  auto path = provider_model_catalog_path(dir, "managed::deepseek::Main");
  EXPECT_EQ(path.parent_path(), dir / "provider-model-catalogs");
  EXPECT_TRUE(path.filename().string().starts_with("managed-deepseek-main-"));
  EXPECT_EQ(path.extension(), ".json");
  EXPECT_EQ(path, provider_model_catalog_path(dir, "managed::deepseek::Main")) << "stable";
  // Ids whose slugs agree still get files of their own.
  for (auto [a, b] :
       std::vector<std::pair<std::string, std::string>>{{"managed::P1::s", "managed::p1::s"},
                                                        {"managed::a_b::s", "managed::a-b::s"},
                                                        {"x", "X"}}) {
    EXPECT_EQ(catalog_file_slug(a), catalog_file_slug(b));
    EXPECT_NE(provider_model_catalog_path(dir, a), provider_model_catalog_path(dir, b)) << a;
  }
}

TEST(ContextWindowLookup, RuntimeCatalogThenFixedTable) {
  EXPECT_EQ(lookup_model_catalog_models(" GPT-5.4 "), 1'000'000);
  EXPECT_EQ(lookup_model_catalog_models("gpt-5.2"), 272'000);
  EXPECT_EQ(lookup_model_catalog_models("gpt-image-2"), std::nullopt);
  EXPECT_EQ(lookup_model_catalog_models("codex-auto-review"), 1'000'000);
  EXPECT_EQ(lookup_model_catalog_models("unknown"), std::nullopt);
}

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class CatalogWriter : public ::testing::Test {
 protected:
  boost::json::object entry_of(const fs::path& path, std::size_t index) {
    auto doc = json::parse(read(path));
    EXPECT_TRUE(doc);
    return doc->at("models").as_array().at(index).as_object();
  }
  zazava::testing::TempDir dir_{"catalog-writer"};
  agent::SessionRuntime runtime_ = [] {
    agent::SessionRuntime r;
    r.route_key = "managed::p1::s1";
    return r;
  }();
};

TEST_F(CatalogWriter, WindowsLimitsAndModalities) {
  runtime_.model_context_window = 50'000;
  std::vector<ProviderCatalogModel> models = {
      {"unknown-model", {}, {}, {}, {}},
      {"gpt-5.4", {}, std::vector<std::string>{" IMAGE ", "image", "audio"}, true, {}},
      {"gpt-5.2", 128'000, std::vector<std::string>{}, {}, true},
      {"GPT-5.2x", 0, {}, {}, {}},
      {"Requested", {}, {}, {}, {}}};
  auto path = write_provider_model_catalog(dir_.path(), runtime_, " requested ", models, {});
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, provider_model_catalog_path(dir_.path(), "managed::p1::s1"));

  auto unknown = entry_of(*path, 0);
  EXPECT_EQ(unknown.at("context_window").as_int64(), 1'048'576);
  EXPECT_EQ(unknown.at("max_context_window").as_int64(), 1'048'576);
  EXPECT_EQ(unknown.at("auto_compact_token_limit").as_int64(), 1'048'576 * 70 / 100);
  EXPECT_EQ(unknown.at("priority").as_int64(), 0);
  EXPECT_EQ(unknown.at("shell_type").as_string(), "default");
  EXPECT_TRUE(unknown.at("apply_patch_tool_type").is_null());

  auto known = entry_of(*path, 1);
  EXPECT_EQ(known.at("context_window").as_int64(), 1'000'000);
  EXPECT_EQ(known.at("auto_compact_token_limit").as_int64(), 700'000);
  EXPECT_EQ(known.at("input_modalities"), (boost::json::array{"text", "image"}));
  EXPECT_EQ(known.at("shell_type").as_string(), "shell_command");
  EXPECT_EQ(known.at("priority").as_int64(), 1);

  auto own = entry_of(*path, 2);
  EXPECT_EQ(own.at("context_window").as_int64(), 128'000);
  EXPECT_EQ(own.at("max_context_window").as_int64(), 272'000);
  EXPECT_EQ(own.at("auto_compact_token_limit").as_int64(), 89'600);
  EXPECT_EQ(own.at("input_modalities"), (boost::json::array{"text"}));
  EXPECT_EQ(own.at("apply_patch_tool_type").as_string(), "freeform");

  EXPECT_EQ(entry_of(*path, 3).at("context_window").as_int64(), 1'048'576)
      << "a window of 0 counts as none; the runtime's window is for the requested model only";
  EXPECT_EQ(entry_of(*path, 4).at("context_window").as_int64(), 50'000);
  EXPECT_EQ(entry_of(*path, 4).size(), 32u);
}

TEST_F(CatalogWriter, LayoutIsSortedAndPretty) {
  std::vector<ProviderCatalogModel> big = {{"gpt-5.2", 400'000, {}, {}, {}}};
  auto path = write_provider_model_catalog(dir_.path(), runtime_, {}, big, {});
  ASSERT_TRUE(path) << path.error();
  const std::string text = read(*path);
  EXPECT_TRUE(text.starts_with("{\n  \"models\": [\n    {\n      \"additional_speed_tiers\": []"))
      << text.substr(0, 120);
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_LT(text.find("\"support_verbosity\""), text.find("\"supported_in_api\""));
  EXPECT_LT(text.find("\"description\": \"Fast"), text.find("\"effort\": \"low\""));
  auto entry = entry_of(*path, 0);
  EXPECT_EQ(entry.at("context_window").as_int64(), 272'000);
  EXPECT_EQ(entry.at("auto_compact_token_limit").as_int64(), 190'400);

  auto empty = write_provider_model_catalog(dir_.path(), runtime_, {}, {}, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(read(*empty), "{\n  \"models\": []\n}");
}

TEST_F(CatalogWriter, FolderAndFilesAreTheUsersAlone) {
  auto path = write_provider_model_catalog(dir_.path(), runtime_, {}, {}, {});
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(mode_of(path->parent_path()), 0700u);
  EXPECT_EQ(mode_of(*path), 0600u);
  // A folder an earlier version left open is tightened on the next write.
  ::chmod(path->parent_path().c_str(), 0755);
  ASSERT_TRUE(write_provider_model_catalog(dir_.path(), runtime_, {}, {}, {}));
  EXPECT_EQ(mode_of(path->parent_path()), 0700u);
}

TEST(CatalogSchemaCheck, ReadingRules) {
  auto model = [](std::string_view extra) {
    return std::string(
               R"({"models":[{"slug":"m","shell_type":"default","web_search_tool_type":"text",)") +
           R"("supports_search_tool":false,"experimental_supported_tools":[],"input_modalities":["text"])" +
           std::string(extra) + "}]}";
  };
  EXPECT_TRUE(check_catalog_schema(*json::parse(model(""))));
  EXPECT_TRUE(check_catalog_schema(*json::parse(model(R"(,"apply_patch_tool_type":null,"x":1)"))));
  auto capital = check_catalog_schema(*json::parse(
      R"({"models":[{"slug":"m","shell_type":"Default","web_search_tool_type":"text","supports_search_tool":false,"experimental_supported_tools":[],"input_modalities":["text"]}]})"));
  ASSERT_FALSE(capital);
  EXPECT_TRUE(
      capital.error().starts_with("generated provider model catalog is not schema-compatible: "));
  auto no_search = check_catalog_schema(*json::parse(
      R"({"models":[{"slug":"m","shell_type":"default","web_search_tool_type":"text","experimental_supported_tools":[],"input_modalities":["text"]}]})"));
  ASSERT_FALSE(no_search);
  EXPECT_NE(no_search.error().find("missing field `supports_search_tool`"), std::string::npos);
  auto no_models = check_catalog_schema(*json::parse("{}"));
  EXPECT_EQ(no_models.error(),
            "generated provider model catalog is not schema-compatible: missing field `models`");
}

}  // namespace
}  // namespace zazava::providers
