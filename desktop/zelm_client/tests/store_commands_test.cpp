// The Zelm store commands: stamping, dropping test results that no longer
// fit, replacing the state's store and saving the document.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "common/util/clock.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/zelm_client/store_commands.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"

namespace zazava::zelm_client {
namespace {

using app_state::ZelmStore;
using app_state::ZelmSupplierSidecarConfig;

ZelmSupplierSidecarConfig tested(std::string id) {
  ZelmSupplierSidecarConfig config;
  config.supplier_id = std::move(id);
  config.provider_type = "deepseek";
  config.model = "m";
  config.models = {"a", "b"};
  config.settings = boost::json::parse(R"({"lastProbe":{"status":"pass"},"other":1})").as_object();
  return config;
}

bool keeps_probe(const std::function<void(ZelmSupplierSidecarConfig&)>& edit) {
  ZelmStore previous;
  previous.suppliers = {tested("s")};
  ZelmStore incoming = previous;
  edit(incoming.suppliers[0]);
  normalize_zelm_store_for_save(incoming, previous);
  return incoming.suppliers[0].settings.contains("lastProbe");
}

TEST(StoreNormalisation, WhatKeepsAndWhatDropsTheLastProbe) {
  struct Case {
    const char* what;
    std::function<void(ZelmSupplierSidecarConfig&)> edit;
    bool kept;
  };
  const Case cases[] = {
      {"enabled only", [](auto& c) { c.enabled = !c.enabled; }, true},
      {"subagent model only", [](auto& c) { c.subagent_preferred_model = "x"; }, true},
      {"type in other case with blanks", [](auto& c) { c.provider_type = " DeepSeek "; }, true},
      {"model in other case", [](auto& c) { c.model = "M"; }, true},
      {"other model", [](auto& c) { c.model = "n"; }, false},
      {"blank model entry added", [](auto& c) { c.models.push_back("  "); }, true},
      {"models reordered",
       [](auto& c) {
         c.models = {"b", "a"};
       },
       false},
      {"capability none to text_only", [](auto& c) { c.capability = "text_only"; }, true},
      {"capability to Multimodal", [](auto& c) { c.capability = "Multimodal"; }, false},
      {"policy with blanks", [](auto& c) { c.unsupported_multimodal_policy = " fail "; }, true},
      {"other settings changed", [](auto& c) { c.settings["other"] = 1.0; }, false},
      {"a different probe sent", [](auto& c) { c.settings["lastProbe"] = "anything"; }, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keeps_probe(c.edit), c.kept) << c.what;

  // The first stored supplier of an id is the one compared; new ids keep theirs.
  ZelmStore previous;
  previous.suppliers = {tested("s"), tested("s")};
  previous.suppliers[1].model = "changed";
  ZelmStore incoming;
  incoming.suppliers = {tested("s"), tested("new")};
  normalize_zelm_store_for_save(incoming, previous);
  EXPECT_TRUE(incoming.suppliers[0].settings.contains("lastProbe"));
  EXPECT_TRUE(incoming.suppliers[1].settings.contains("lastProbe"));
}

TEST(StoreCommands, UpdateStampsReplacesAndSaves) {
  zazava::testing::TempDir dir("zelm-store");
  auto pool = app_state::open_app_state_db(dir.path() / "app-state.sqlite");
  ASSERT_TRUE(pool) << pool.error();
  testing::ZelmWorld world;
  world.host.app_state_db = *pool;

  ZelmStore incoming;
  incoming.updated_at = 5;
  incoming.suppliers = {tested("s")};
  incoming.suppliers[0].settings["zeta"] = 1;
  const auto before = now_ms();
  auto saved = world.run(update_zelm_store(world.host, incoming));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_GE(saved->updated_at, before);
  EXPECT_TRUE(get_zelm_store(world.host) == *saved);
  auto stored = app_state::load_app_state_document<ZelmStore>(*pool, "zelm_store");
  ASSERT_TRUE(stored && *stored) << (stored ? "no row" : stored.error());
  EXPECT_TRUE(**stored == *saved);
  auto text = app_state::load_app_state_document_text(*pool, "zelm_store");
  EXPECT_NE(text->value().find(R"("settings":{"lastProbe":{"status":"pass"},"other":1,"zeta":1})"),
            std::string::npos)
      << text->value();
}

}  // namespace
}  // namespace zazava::zelm_client
