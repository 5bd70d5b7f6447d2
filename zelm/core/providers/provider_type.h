#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zelm::providers {

// The built-in provider kinds, in declaration order. `kCustom` carries a free
// name and is never produced by the parser.
enum class ProviderKind : std::uint8_t {
  kDadeZE,
  kAnthropic,
  kBedrock,
  kOpenRouter,
  kVertexAI,
  kAzure,
  kAzureAI,
  kDeepSeek,
  kDeepInfra,
  kV0,
  kMetaLlama,
  kMistral,
  kMoonshot,
  kMinimax,
  kDashscope,
  kGroq,
  kXAI,
  kCloudflare,
  kPerplexity,
  kReplicate,
  kFalAI,
  kAmazonNova,
  kGitHub,
  kGitHubCopilot,
  kHyperbolic,
  kInfinity,
  kNovita,
  kVolcengine,
  kNebius,
  kNscale,
  kPydanticAI,
  kDadeZECompatible,
  kCustom,
};

struct ProviderType {
  ProviderKind kind = ProviderKind::kCustom;
  std::string custom_name;  // kCustom only
};

// The kind's name in diagnostics ("DadeZE", "Azure", ...); Custom prints as
// `Custom("name")`.
std::string provider_type_debug_name(const ProviderType& type);

struct ProviderTypeParseError {
  std::string field;    // "provider_type"
  std::string message;  // "unknown provider type '{}'; use a recognised ..."
};

// Lower-cases `text` (full Unicode case mapping; blanks are kept) and looks it
// up among the accepted names of each kind.
std::expected<ProviderType, ProviderTypeParseError> parse_provider_type(std::string_view text);

}  // namespace zelm::providers
