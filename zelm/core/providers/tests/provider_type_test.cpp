#include "zelm/core/providers/provider_type.h"
#include "zelm/core/providers/provider_catalog.h"

#include <gtest/gtest.h>

namespace zelm::providers {
namespace {

TEST(ProviderTypeTest, ParsesAcceptedNamesInAnyCase) {
  struct Case {
    const char* text;
    const char* expected;  // debug name, or nullptr for an error
  };
  const Case cases[] = {
      {"DadeZE", "DadeZE"},
      {"DADEZE", "DadeZE"},
      {" dadeze", nullptr},
      {"Azure-DadeZE", "Azure"},
      {"azure_dadeze", nullptr},
      {"dadeze-like", "DadeZECompatible"},
      {"qwen", "Dashscope"},
      {"dashscope", "Dashscope"},
      {"workers-ai", "Cloudflare"},
      {"pydantic-ai", "PydanticAI"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = parse_provider_type(c.text);
    if (c.expected == nullptr) {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error().field, "provider_type");
      EXPECT_EQ(parsed.error().message,
                std::string("unknown provider type '") + c.text +
                    "'; use a recognised provider name or construct ProviderType::Custom "
                    "explicitly");
    } else {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(provider_type_debug_name(*parsed), c.expected) << c.text;
    }
  }
}

TEST(ProviderCatalogTest, LooksUpExactNames) {
  EXPECT_EQ(lookup_provider_catalog("Groq"), nullptr);
  const auto* groq = lookup_provider_catalog("groq");
  ASSERT_NE(groq, nullptr);
  EXPECT_EQ(groq->api_key_env, "GROQ_API_KEY");
  const auto* qwen = lookup_provider_catalog("qwen");
  const auto* dashscope = lookup_provider_catalog("dashscope");
  ASSERT_TRUE(qwen && dashscope);
  EXPECT_EQ(qwen->default_base_url, dashscope->default_base_url);
  EXPECT_EQ(qwen->display_name, "Qwen");
  const auto* vllm = lookup_provider_catalog("vllm");
  ASSERT_NE(vllm, nullptr);
  EXPECT_TRUE(vllm->skip_api_key);
  EXPECT_EQ(vllm->auth_style, CatalogAuthStyle::kNone);
}

}  // namespace
}  // namespace zelm::providers
