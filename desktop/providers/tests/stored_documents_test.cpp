#include "desktop/providers/stored_documents.h"

#include <gtest/gtest.h>

namespace zazava::providers {
namespace {

using app_state::ProviderDefinition;
using app_state::ProviderStore;
using app_state::SupplierDefinition;
using app_state::SupplierStore;

TEST(StoredProviderRecords, ReadingRules) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  };
  const std::vector<Case> providers = {
      {R"({"id":"p","name":"n","createdAt":1})", ""},
      {R"({"id":"p","name":"n"})", "missing field `createdAt` at line 1 column 21"},
      {R"({"createdAt":1})", "missing field `id`"},
      {R"({"id":"p","name":"n","createdAt":1,"disableResponseStorage":null})", "invalid type"},
      {R"({"id":"p","name":"n","createdAt":1,"extraArgs":null})", "invalid type"},
      {R"({"id":"p","name":"n","createdAt":-1})", "invalid value"},
      {R"({"id":"p","name":"n","createdAt":1.5})", "invalid type"},
      {R"({"id":"p","name":"n","name":"m","createdAt":1})", "duplicate field `name`"},
      {R"({"id":"p","Name":"n","createdAt":1})", "missing field `name`"},
      {R"(["p","n"])", "invalid length 12, expected struct ProviderDefinition with 13 elements"},
      {R"(["p","n",null,null,null,null,-5,null,null,null,false,[],3])", ""},
      {R"({"id":"p","name":"n","createdAt":1,"extraArgs":[["k","v"],{"key":"k"}]})",
       "missing field `value`"},
  };
  for (const auto& c : providers) {
    auto read = json::from_json<ProviderDefinition>(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << c.text << ": " << read.error();
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
  }
  EXPECT_EQ(json::from_json<ProviderDefinition>(
                R"(["p","n",null,null,null,null,-5,null,null,null,false,[],3])")
                ->model_context_window,
            -5);
}

TEST(StoredSupplierRecords, TokenDefaultsButIsNeverNull) {
  const std::string base =
      R"("id":"s","name":"n","baseUrl":"u","wireApi":"responses","requiresDadezeAuth":false,"createdAt":1,"updatedAt":2)";
  auto plain = json::from_json<SupplierDefinition>("{" + base + "}");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->experimental_bearer_token, "");
  EXPECT_FALSE(
      json::from_json<SupplierDefinition>("{" + base + R"(,"experimentalBearerToken":null})"));
  auto short_array = json::from_json<SupplierDefinition>(R"(["s","n","u","r",true])");
  ASSERT_FALSE(short_array);
  EXPECT_NE(short_array.error().find("invalid length 6"), std::string::npos) << short_array.error();
}

TEST(StoredStores, EmptyFormsAndPayload) {
  EXPECT_TRUE(json::from_json<ProviderStore>("{}")->providers.empty());
  EXPECT_TRUE(json::from_json<ProviderStore>("[]")->providers.empty());
  EXPECT_FALSE(json::from_json<ProviderStore>(R"({"providers":null})"));
  EXPECT_EQ(json::from_json<ProviderStore>(R"({"activeId":null})")->active_id, std::nullopt);
  auto payload = json::from_json<ProviderStorePayload>(R"({"providers":[["p","n"]]})");
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(payload->providers[0].created_at, 0u);
}

TEST(TolerantLoad, OneBadRecordCostsOnlyItself) {
  const std::string text =
      R"({"providers":[{"id":"good","name":"g","createdAt":1},{"id":"bad","name":"b"},)"
      R"({"id":"x.base_url","name":"x","createdAt":1},{"id":"also","name":"a","createdAt":2}],)"
      R"("activeId":"good"})";
  auto load = load_provider_store_tolerant(text);
  ASSERT_TRUE(load) << load.error();
  ASSERT_EQ(load->store.providers.size(), 2u);
  EXPECT_EQ(load->store.providers[0].id, "good");
  EXPECT_EQ(load->store.providers[1].id, "also");
  EXPECT_EQ(load->store.active_id, "good");
  ASSERT_EQ(load->skipped.size(), 2u);
  EXPECT_NE(load->skipped[0].find("providers[1]: missing field `createdAt`"), std::string::npos);
  EXPECT_NE(load->skipped[1].find("x.base_url"), std::string::npos);

  auto suppliers = load_supplier_store_tolerant(R"({"suppliers":[{"id":"s"},{"id":"t","name":"t",
      "baseUrl":"u","wireApi":"responses","requiresDadezeAuth":true,"createdAt":1,"updatedAt":1}]})");
  ASSERT_TRUE(suppliers) << suppliers.error();
  ASSERT_EQ(suppliers->store.suppliers.size(), 1u);
  EXPECT_EQ(suppliers->skipped.size(), 1u);

  EXPECT_FALSE(load_provider_store_tolerant("not json"));
  EXPECT_FALSE(load_provider_store_tolerant(R"("text")"));
  auto clean = load_provider_store_tolerant(R"({"providers":[]})");
  ASSERT_TRUE(clean);
  EXPECT_TRUE(clean->skipped.empty());
}

}  // namespace
}  // namespace zazava::providers
