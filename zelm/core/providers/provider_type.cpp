#include "zelm/core/providers/provider_type.h"

#include "common/text/unicode_text.h"

#include <fmt/format.h>

#include <array>
#include <initializer_list>
#include <utility>

namespace zelm::providers {

namespace {

struct KindNames {
  ProviderKind kind;
  const char* debug_name;
  std::initializer_list<std::string_view> names;
};

const std::array<KindNames, 32>& kind_table() {
  static const std::array<KindNames, 32> table = {{
      {ProviderKind::kDadeZE, "DadeZE", {"dadeze"}},
      {ProviderKind::kAnthropic, "Anthropic", {"anthropic"}},
      {ProviderKind::kBedrock, "Bedrock", {"bedrock", "aws-bedrock"}},
      {ProviderKind::kOpenRouter, "OpenRouter", {"openrouter"}},
      {ProviderKind::kVertexAI, "VertexAI", {"vertexai", "vertex_ai", "vertex-ai"}},
      {ProviderKind::kAzure, "Azure", {"azure", "azure-dadeze"}},
      {ProviderKind::kAzureAI, "AzureAI", {"azureai", "azure_ai", "azure-ai"}},
      {ProviderKind::kDeepSeek, "DeepSeek", {"deepseek", "deep-seek"}},
      {ProviderKind::kDeepInfra, "DeepInfra", {"deepinfra", "deep-infra"}},
      {ProviderKind::kV0, "V0", {"v0"}},
      {ProviderKind::kMetaLlama, "MetaLlama", {"llama", "meta_llama", "meta-llama"}},
      {ProviderKind::kMistral, "Mistral", {"mistral", "mistralai"}},
      {ProviderKind::kMoonshot, "Moonshot", {"moonshot", "moonshot-ai"}},
      {ProviderKind::kMinimax, "Minimax", {"minimax", "minimax-ai"}},
      {ProviderKind::kDashscope, "Dashscope", {"qwen", "tongyi", "alibaba", "dashscope"}},
      {ProviderKind::kGroq, "Groq", {"groq"}},
      {ProviderKind::kXAI, "XAI", {"xai"}},
      {ProviderKind::kCloudflare, "Cloudflare", {"cf", "cloudflare", "workers-ai"}},
      {ProviderKind::kPerplexity, "Perplexity", {"pplx", "perplexity", "perplexity-ai"}},
      {ProviderKind::kReplicate, "Replicate", {"replicate", "replicate-ai"}},
      {ProviderKind::kFalAI, "FalAI", {"fal", "fal_ai", "fal-ai"}},
      {ProviderKind::kAmazonNova, "AmazonNova", {"nova", "amazon_nova", "amazon-nova"}},
      {ProviderKind::kGitHub, "GitHub", {"github", "github-models"}},
      {ProviderKind::kGitHubCopilot,
       "GitHubCopilot",
       {"copilot", "github_copilot", "github-copilot"}},
      {ProviderKind::kHyperbolic, "Hyperbolic", {"hyperbolic", "hyperbolic-ai"}},
      {ProviderKind::kInfinity, "Infinity", {"infinity", "infinity-embedding"}},
      {ProviderKind::kNovita, "Novita", {"novita", "novita-ai"}},
      {ProviderKind::kVolcengine, "Volcengine", {"volc", "doubao", "bytedance", "volcengine"}},
      {ProviderKind::kNebius, "Nebius", {"nebius", "nebius-ai"}},
      {ProviderKind::kNscale, "Nscale", {"nscale", "nscale-ai"}},
      {ProviderKind::kPydanticAI, "PydanticAI", {"pydantic", "pydantic_ai", "pydantic-ai"}},
      {ProviderKind::kDadeZECompatible,
       "DadeZECompatible",
       {"dadeze_compatible", "dadeze-compatible", "dadeze_like", "dadeze-like"}},
  }};
  return table;
}

}  // namespace

std::string provider_type_debug_name(const ProviderType& type) {
  if (type.kind == ProviderKind::kCustom) return fmt::format("Custom(\"{}\")", type.custom_name);
  return kind_table()[static_cast<std::size_t>(type.kind)].debug_name;
}

std::expected<ProviderType, ProviderTypeParseError> parse_provider_type(std::string_view text) {
  const std::string lowered = zazava::text::to_unicode_lower(text);
  for (const auto& entry : kind_table()) {
    for (const auto name : entry.names) {
      if (name == lowered) return ProviderType{entry.kind, {}};
    }
  }
  return std::unexpected(ProviderTypeParseError{
      "provider_type",
      fmt::format("unknown provider type '{}'; use a recognised provider name or construct "
                  "ProviderType::Custom explicitly",
                  text)});
}

}  // namespace zelm::providers
