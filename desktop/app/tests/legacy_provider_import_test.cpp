// The one-time import of the older files, as far as it concerns the settings
// and the provider and supplier stores: the older combined provider file is
// split, launch profiles become providers when nothing else gives one, the
// launch profiles follow the stores, and unreadable texts are kept.

#include <stdlib.h>

#include <fstream>
#include <map>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "desktop/app/app_state_construction.h"
#include "desktop/app/legacy_store_files.h"
#include "desktop/app/startup_documents.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app {
namespace {

using Texts = std::map<std::string, std::string>;

// One stored row of app_documents.
struct Row {
  std::string value;
  std::int64_t updated_at = 0;
  bool operator==(const Row&) const = default;
};

// A fresh data folder with its app-state database.
class DataFolder {
 public:
  DataFolder() {
    auto pool = app_state::open_app_state_db(folder_ / "app-state.sqlite");
    EXPECT_TRUE(pool) << pool.error();
    if (pool) pool_.emplace(std::move(*pool));
  }

  const std::filesystem::path& path() const { return folder_.path(); }
  const app_state::AppStatePool& pool() const { return *pool_; }

  void write_files(const Texts& files) {
    for (const auto& [name, text] : files)
      std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  void store(const Texts& documents) {
    for (const auto& [key, text] : documents)
      ASSERT_TRUE(app_state::save_app_state_document_text(*pool_, key, text, 1));
  }
  std::expected<void, std::string> import() {
    return app_state::import_legacy_json_stores_now(*pool_,
                                                    legacy_import_sources(*pool_, folder_.path()));
  }

  std::map<std::string, Row> rows() {
    std::map<std::string, Row> out;
    auto connection = pool_->acquire();
    EXPECT_TRUE(connection);
    SQLite::Statement query(**connection,
                            "SELECT key, value_json, updated_at_ms FROM app_documents");
    while (query.executeStep()) {
      out[query.getColumn(0).getString()] = {query.getColumn(1).getString(),
                                             query.getColumn(2).getInt64()};
    }
    return out;
  }
  std::string document(const std::string& key) {
    auto all = rows();
    auto found = all.find(key);
    return found == all.end() ? "<none>" : found->second.value;
  }
  // The kept unreadable texts, by the key of the document they stand beside.
  Texts kept_texts() {
    Texts kept;
    for (const auto& [key, row] : rows()) {
      if (auto at = key.find(".unreadable."); at != std::string::npos) {
        const std::string document_key = key.substr(0, at);
        EXPECT_EQ(key, unreadable_backup_key(document_key, row.value));
        kept[document_key] = row.value;
      }
    }
    return kept;
  }

  // Providers as "id>default-supplier", then the active id.
  std::string providers_summary() {
    auto store = json::from_json<app_state::ProviderStore>(document("provider_store"));
    if (!store) return "unreadable: " + store.error();
    std::vector<std::string> parts;
    for (const auto& p : store->providers)
      parts.push_back(p.id + ">" + p.default_supplier_id.value_or("-"));
    return fmt::format("{} active={}", fmt::join(parts, " "), store->active_id.value_or("-"));
  }
  // Suppliers as "id|baseUrl|wireApi|auth|token".
  std::string suppliers_summary() {
    auto store = json::from_json<app_state::SupplierStore>(document("supplier_store"));
    if (!store) return "unreadable: " + store.error();
    std::vector<std::string> parts;
    for (const auto& s : store->suppliers) {
      parts.push_back(fmt::format("{}|{}|{}|{}|{}", s.id, s.base_url, s.wire_api,
                                  s.requires_dadeze_auth ? 1 : 0, s.experimental_bearer_token));
    }
    return fmt::format("{}", fmt::join(parts, " "));
  }
  // Launch profile ids in their order, the default profile, and one field
  // that shows which settings record was carried.
  std::string settings_summary() {
    auto settings = settings::read_app_settings_json(document("app_settings"));
    if (!settings) return "unreadable: " + settings.error();
    std::vector<std::string> ids;
    for (const auto& profile : settings->provider_profiles)
      ids.push_back(profile.id);
    return fmt::format("{} default={} theme={}", fmt::join(ids, ","),
                       settings->default_profile_id.value_or("-"), settings->app_theme);
  }

 private:
  zazava::testing::TempFolder folder_;
  std::optional<app_state::AppStatePool> pool_;
};

constexpr const char* kCombinedWithEndpoints =
    R"({"providers":[)"
    R"({"id":"deepseek","name":"DeepSeek","defaultSupplierId":"x","baseUrl":"https://api.deepseek.com",)"
    R"("wireApi":"chat","experimentalBearerToken":"sk-1","createdAt":5},)"
    R"({"id":"local","name":"Local","baseUrl":"http://127.0.0.1:8080","wireApi":" "}],)"
    R"("activeId":"local"})";

constexpr const char* kLaunchProfileSettings =
    R"({"appTheme":"dark","defaultProfileId":"relay","providerProfiles":[)"
    R"({"id":"__default__","label":"Default Codex"},)"
    R"({"id":"relay","label":"Relay","runtimeModelProvider":"relay","configArgs":)"
    R"(["-c","model_provider=relay","-c","model_providers.relay.base_url=https://relay.example/v1",)"
    R"("-c","model_providers.relay.wire_api=chat","-c","model=m1"]},)"
    R"({"id":"azure-eu","label":"Azure EU"}]})";

TEST(LegacyProviderImport, OlderFilesBecomeTheThreeDocuments) {
  struct Case {
    std::string name;
    Texts files;
    Texts stored;  // documents the database already holds
    std::string providers;
    std::string suppliers;
    std::string settings;
    Texts kept = {};
  };
  const std::vector<Case> cases = {
      {"no older file at all", {}, {}, " active=-", "", " default=- theme=system"},
      {"combined provider file with endpoints, no supplier file",
       {{"provider-store.json", kCombinedWithEndpoints}},
       {},
       "deepseek>deepseek local>local active=local",
       "deepseek|https://api.deepseek.com|chat|0|sk-1 local|http://127.0.0.1:8080|responses|0|",
       "deepseek,local default=local theme=system"},
      {"combined provider file with endpoints and an empty supplier file",
       {{"provider-store.json", kCombinedWithEndpoints},
        {"supplier-store.json", R"({"suppliers":[]})"}},
       {},
       "deepseek>deepseek local>local active=local",
       "deepseek|https://api.deepseek.com|chat|0|sk-1 local|http://127.0.0.1:8080|responses|0|",
       "deepseek,local default=local theme=system"},
      {"combined provider file without endpoints keeps the providers",
       {{"provider-store.json",
         R"({"providers":[{"id":"p","name":"P","createdAt":3}],"activeId":"p"})"},
        {"settings.json", kLaunchProfileSettings}},
       {},
       "p>- active=p",
       "",
       "p default=p theme=dark"},
      {"combined provider file beside a supplier file is not split",
       {{"provider-store.json",
         R"({"providers":[{"id":"p","name":"P","baseUrl":"https://p.example","createdAt":3}]})"},
        {"supplier-store.json",
         R"({"suppliers":[{"id":"s","name":"S","baseUrl":"https://s.example","wireApi":"responses",)"
         R"("requiresDadezeAuth":true,"createdAt":1,"updatedAt":2}]})"}},
       {},
       "p>- active=-",
       "s|https://s.example|responses|1|",
       "p default=- theme=system"},
      {"separate newer files are carried as they are",
       {{"provider-store.json",
         R"({"providers":[{"id":"b","name":"b","defaultSupplierId":"s","createdAt":1},)"
         R"({"id":"a","name":"A","createdAt":2}],"activeId":"b"})"},
        {"supplier-store.json",
         R"({"suppliers":[{"id":"s","name":"S","baseUrl":"https://s.example","wireApi":"chat",)"
         R"("requiresDadezeAuth":false,"experimentalBearerToken":"sk-s","createdAt":1,"updatedAt":2}]})"},
        {"settings.json", kLaunchProfileSettings}},
       {},
       "b>s a>- active=b",
       "s|https://s.example|chat|0|sk-s",
       "a,b default=b theme=dark"},
      {"launch profiles become providers when no file gives one",
       {{"settings.json", kLaunchProfileSettings}},
       {},
       "azure-eu>azure-eu relay>relay active=relay",
       "azure-eu||responses|1| relay|https://relay.example/v1|chat|1|",
       "azure-eu,relay default=relay theme=dark"},
      {"only the default launch profile gives nothing",
       {{"settings.json",
         R"({"defaultProfileId":"__default__","providerProfiles":[{"id":"__default__","label":"D"}]})"}},
       {},
       " active=-",
       "",
       " default=- theme=system"},
      {"unreadable files give empty records and keep their text",
       {{"settings.json", R"({"appTheme":42})"},
        {"provider-store.json", R"({"providers":null})"},
        {"supplier-store.json", "[1]\n,"}},
       {},
       " active=-",
       "",
       " default=- theme=system",
       {{"app_settings", R"({"appTheme":42})"},
        {"provider_store", R"({"providers":null})"},
        {"supplier_store", "[1]\n,"}}},
      {"a file that is not UTF-8 counts as unusable",
       {{"provider-store.json", "{\"providers\":[],\"activeId\":\"\xff\"}"}},
       {},
       " active=-",
       "",
       " default=- theme=system"},
      {"stored documents stay when there is no file",
       {},
       {{"provider_store",
         R"({"providers":[{"id":"kept","name":"Kept","createdAt":1}],"activeId":"kept"})"},
        {"app_settings", R"({"appTheme":"light"})"}},
       "kept>- active=kept",
       "",
       "kept default=kept theme=light"},
      {"an unreadable stored document is kept before it is replaced",
       {},
       {{"app_settings", R"({"appTheme":[]})"}, {"supplier_store", R"({"suppliers":7})"}},
       " active=-",
       "",
       " default=- theme=system",
       {{"app_settings", R"({"appTheme":[]})"}, {"supplier_store", R"({"suppliers":7})"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder folder;
    folder.write_files(c.files);
    folder.store(c.stored);

    auto imported = folder.import();
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(folder.providers_summary(), c.providers);
    EXPECT_EQ(folder.suppliers_summary(), c.suppliers);
    EXPECT_EQ(folder.settings_summary(), c.settings);
    EXPECT_EQ(folder.kept_texts(), c.kept);
    EXPECT_EQ(folder.document("legacy_json_import_completed"), "true");

    // A second run reads the marker and changes nothing.
    const auto before = folder.rows();
    ASSERT_TRUE(folder.import());
    EXPECT_EQ(folder.rows(), before);
  }
}

TEST(LegacyProviderImport, AnImportAlreadyDoneReadsNothing) {
  DataFolder folder;
  folder.write_files({{"provider-store.json", kCombinedWithEndpoints},
                      {"settings.json", kLaunchProfileSettings},
                      {"supplier-store.json", "not json"}});
  folder.store({{"legacy_json_import_completed", "true"}});
  ASSERT_TRUE(folder.import());
  EXPECT_EQ(folder.rows().size(), 1u);
}

// The other documents follow the same rules: a missing file leaves what the
// database holds, an unreadable one keeps its text.
TEST(LegacyProviderImport, OtherDocumentsKeepWhatIsStoredAndUnreadableTexts) {
  DataFolder folder;
  folder.store({{"pet_store", R"({"userId":"mine"})"}});
  folder.write_files({{"window-layout.json", R"({"windows":7})"}});
  ASSERT_TRUE(folder.import());
  EXPECT_EQ(folder.document("pet_store"), R"({"userId":"mine"})");
  EXPECT_EQ(folder.document("window_layout"), R"({"version":0,"windows":[]})");
  EXPECT_EQ(folder.kept_texts(), (Texts{{"window_layout", R"({"windows":7})"}}));
}

// The import runs inside start-up, before the stores are read: the state
// starts with the split stores and launch profiles that follow them.
TEST(LegacyProviderImport, StartUpRunsTheImportFirst) {
  DataFolder folder;
  folder.write_files({{"provider-store.json", kCombinedWithEndpoints}});
  ::setenv("ZAZAVA_TEST_IMPORT_LEGACY_JSON", "1", 1);
  auto state = new_app_state({folder.path(), std::nullopt, {}});
  ::unsetenv("ZAZAVA_TEST_IMPORT_LEGACY_JSON");
  ASSERT_TRUE(state) << state.error();
  const auto providers = (*state)->provider_definitions.copy();
  ASSERT_EQ(providers.providers.size(), 2u);
  EXPECT_EQ(providers.active_id, "local");
  const auto suppliers = (*state)->supplier_definitions.copy();
  ASSERT_EQ(suppliers.suppliers.size(), 2u);
  EXPECT_EQ(suppliers.suppliers[0].experimental_bearer_token, "sk-1");
  const auto settings = (*state)->settings.current();
  ASSERT_EQ(settings.provider_profiles.size(), 2u);
  EXPECT_EQ(settings.default_profile_id, "local");
  EXPECT_EQ(folder.document("legacy_json_import_completed"), "true");
}

}  // namespace
}  // namespace zazava::app
