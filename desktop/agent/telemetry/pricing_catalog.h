#pragma once
// The price table of the agent's models, built into the program, and the
// pricing of a turn's token usage against it. The table is parsed and
// checked once, on first use; a table that fails its checks is a build
// fault and ends the program.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/json/record.h"

namespace zazava::agent {

// US dollars per `unitTokens` tokens; an absent rate prices nothing.
struct TokenRates {
  std::optional<double> input;
  std::optional<double> cached_input;
  std::optional<double> cache_write_input;
  std::optional<double> output;
};

struct TierPricing {
  TokenRates short_rates;
  std::optional<TokenRates> long_rates;
};

struct ModelPricing {
  std::string id;
  std::vector<std::string> aliases;
  std::vector<std::string> snapshot_prefixes;
  std::optional<std::uint64_t> long_context_threshold_tokens;
  std::map<std::string, TierPricing> tiers;
};

struct PricingExchangeRate {
  double usd_to_cny = 0;
  std::string as_of;
  std::string source_url;
};

struct PricingCatalog {
  std::uint32_t schema_version = 0;
  std::string pricing_version;
  std::string source_url;
  std::uint64_t unit_tokens = 0;
  PricingExchangeRate exchange_rate;
  std::map<std::string, std::string> service_tier_aliases;
  std::vector<ModelPricing> models;
};

// The agent's `tokenUsage` counts (its `total` or its `last`).
struct TokenUsageCounts {
  std::int64_t total_tokens = 0;
  std::int64_t input_tokens = 0;
  std::int64_t cached_input_tokens = 0;
  std::int64_t cache_write_input_tokens = 0;
  std::int64_t output_tokens = 0;
  std::int64_t reasoning_output_tokens = 0;

  bool operator==(const TokenUsageCounts&) const = default;
};

// One applied token-usage update of a turn, with the model and service tier
// the turn had then.
struct UsageSample {
  std::optional<std::string> model_id;
  std::optional<std::string> service_tier;
  TokenUsageCounts usage;
};

struct TurnCostEstimate {
  std::optional<double> estimated_cost_usd;
  bool has_unpriced_usage = false;
  std::optional<std::string> pricing_version;
  std::vector<std::string> pricing_model_ids;  // ascending byte order
};

// The checked built-in table; the same instance for every caller.
const PricingCatalog& pricing_catalog();

// Checks a table as the built-in one is checked: the first failing rule's
// message, or nothing.
std::optional<std::string> pricing_catalog_fault(std::string_view text, PricingCatalog& out);

// The model that prices `model_id` (trimmed, ASCII case ignored): an id or
// alias, else the longest snapshot prefix.
const ModelPricing* find_model_pricing(const PricingCatalog& catalog, std::string_view model_id);

// The tier key of a service tier name ("default" when absent or blank).
std::optional<std::string> resolve_service_tier(const PricingCatalog& catalog,
                                                const std::optional<std::string>& service_tier);

struct PricedSample {
  double cost_usd = 0;
  std::string model_id;  // the catalogue id of the model that priced it
};

// Nothing when the sample cannot be priced.
std::optional<PricedSample> price_usage_sample(const PricingCatalog& catalog,
                                               const UsageSample& sample);

TurnCostEstimate estimate_turn_cost(const PricingCatalog& catalog,
                                    const std::vector<UsageSample>& samples);
inline TurnCostEstimate estimate_turn_cost(const std::vector<UsageSample>& samples) {
  return estimate_turn_cost(pricing_catalog(), samples);
}

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::TokenRates> {
  using R = zazava::agent::TokenRates;
  static constexpr std::string_view name = "TokenRates";
  static constexpr auto fields =
      std::tuple{field("input", &R::input), field("cachedInput", &R::cached_input),
                 field("cacheWriteInput", &R::cache_write_input), field("output", &R::output)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::TierPricing> {
  using R = zazava::agent::TierPricing;
  static constexpr std::string_view name = "TierPricing";
  static constexpr auto fields =
      std::tuple{field("short", &R::short_rates).required(), field("long", &R::long_rates)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::ModelPricing> {
  using R = zazava::agent::ModelPricing;
  static constexpr std::string_view name = "ModelPricing";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(), field("aliases", &R::aliases),
                 field("snapshotPrefixes", &R::snapshot_prefixes),
                 field("longContextThresholdTokens", &R::long_context_threshold_tokens),
                 field("tiers", &R::tiers).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::PricingExchangeRate> {
  using R = zazava::agent::PricingExchangeRate;
  static constexpr std::string_view name = "PricingExchangeRate";
  static constexpr auto fields =
      std::tuple{field("usdToCny", &R::usd_to_cny).required(), field("asOf", &R::as_of).required(),
                 field("sourceUrl", &R::source_url).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::PricingCatalog> {
  using R = zazava::agent::PricingCatalog;
  static constexpr std::string_view name = "PricingCatalog";
  static constexpr auto fields =
      std::tuple{field("schemaVersion", &R::schema_version).required(),
                 field("pricingVersion", &R::pricing_version).required(),
                 field("sourceUrl", &R::source_url).required(),
                 field("unitTokens", &R::unit_tokens).required(),
                 field("exchangeRate", &R::exchange_rate).required(),
                 field("serviceTierAliases", &R::service_tier_aliases).required(),
                 field("models", &R::models).required()};
};
