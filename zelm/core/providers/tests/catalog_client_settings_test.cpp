#include "zelm/core/providers/catalog_client_settings.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace zelm::providers {
namespace {

TEST(CatalogClientSettingsTest, BaseUrlKeyAndAuthenticationStyle) {
  const auto& groq = *lookup_provider_catalog("groq");
  auto settings = build_catalog_client_settings(groq, "k", std::nullopt);
  EXPECT_EQ(settings.provider_name, "groq");
  EXPECT_EQ(settings.base_url, std::string(groq.default_base_url));
  EXPECT_EQ(settings.api_key, "k");
  EXPECT_EQ(settings.timeout_secs, 60u);
  EXPECT_EQ(settings.max_retries, 3u);
  EXPECT_FALSE(settings.skip_api_key);
  EXPECT_TRUE(settings.extra_headers.empty());

  settings = build_catalog_client_settings(groq, std::nullopt, "https://proxy.example/v1");
  EXPECT_EQ(settings.base_url, "https://proxy.example/v1");
  EXPECT_FALSE(settings.api_key);

  // A supplier without authentication needs no key.
  EXPECT_TRUE(
      build_catalog_client_settings(*lookup_provider_catalog("vllm"), std::nullopt, std::nullopt)
          .skip_api_key);

  // A supplier that reads its key from a header of its own gets it only there.
  ProviderCatalogEntry header_entry{CatalogAuthStyle::kHeader, "x-key", "h",  "H",
                                    "https://h.example",       "H_KEY", "h/", false};
  settings = build_catalog_client_settings(header_entry, "secret", std::nullopt);
  EXPECT_FALSE(settings.api_key);
  EXPECT_EQ(settings.extra_headers.at("x-key"), "secret");
  EXPECT_EQ(settings.model_prefix, "h/");
}

TEST(CatalogClientSettingsTest, MergeTakesStringMembersOfObjectsOnly) {
  std::map<std::string, std::string> headers{{"a", "old"}};
  EXPECT_TRUE(merge_string_settings(headers, boost::json::parse(R"({"a":"new","n":1,"s":"x"})")));
  EXPECT_EQ(headers, (std::map<std::string, std::string>{{"a", "new"}, {"s", "x"}}));
  EXPECT_TRUE(merge_string_settings(headers, boost::json::parse("{}")));
  EXPECT_FALSE(merge_string_settings(headers, boost::json::parse(R"(["a"])")));
  EXPECT_EQ(headers.size(), 2u);
}

}  // namespace
}  // namespace zelm::providers
