#include "desktop/agent/telemetry/pricing_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "common/text/unicode_text.h"

namespace zazava::agent {

extern const std::string_view kBuiltInModelPricingJson;

namespace {

std::string ascii_lower_trimmed(std::string_view text) {
  return text::to_ascii_lower(text::trim_white_space(text));
}

bool starts_with_ascii_lower(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t result = 0;
  if (__builtin_sub_overflow(a, b, &result)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
  }
  return result;
}

// A usable rate: present, finite and not below zero.
std::optional<double> usable_rate(const std::optional<double>& rate) {
  if (!rate || !std::isfinite(*rate) || *rate < 0) return std::nullopt;
  return *rate;
}

}  // namespace

std::optional<std::string> pricing_catalog_fault(std::string_view text, PricingCatalog& out) {
  auto parsed = json::from_json<PricingCatalog>(text);
  if (!parsed) return "bundled model-pricing.json must be valid";
  if (parsed->schema_version != 1) return "unsupported model pricing schema";
  if (parsed->unit_tokens == 0) return "model pricing unit must be positive";
  const double rate = parsed->exchange_rate.usd_to_cny;
  if (!std::isfinite(rate) || rate <= 0) return "model pricing exchange rate must be positive";
  if (text::trim_white_space(parsed->source_url).empty()) return "pricing source is required";
  if (text::trim_white_space(parsed->exchange_rate.source_url).empty()) {
    return "exchange-rate source is required";
  }
  out = std::move(*parsed);
  return std::nullopt;
}

const PricingCatalog& pricing_catalog() {
  static const PricingCatalog catalog = [] {
    PricingCatalog parsed;
    if (auto fault = pricing_catalog_fault(kBuiltInModelPricingJson, parsed)) {
      std::fprintf(stderr, "%s\n", fault->c_str());
      std::abort();
    }
    return parsed;
  }();
  return catalog;
}

const ModelPricing* find_model_pricing(const PricingCatalog& catalog, std::string_view model_id) {
  const std::string name = ascii_lower_trimmed(model_id);
  if (name.empty()) return nullptr;
  for (const auto& model : catalog.models) {
    if (text::to_ascii_lower(model.id) == name) return &model;
    for (const auto& alias : model.aliases) {
      if (text::to_ascii_lower(alias) == name) return &model;
    }
  }
  const ModelPricing* best = nullptr;
  std::size_t best_length = 0;
  for (const auto& model : catalog.models) {
    for (const auto& prefix : model.snapshot_prefixes) {
      const std::string lowered = text::to_ascii_lower(prefix);
      if (!starts_with_ascii_lower(name, lowered)) continue;
      if (best == nullptr || lowered.size() > best_length) {
        best = &model;
        best_length = lowered.size();
      }
    }
  }
  return best;
}

std::optional<std::string> resolve_service_tier(const PricingCatalog& catalog,
                                                const std::optional<std::string>& service_tier) {
  std::string name = service_tier ? ascii_lower_trimmed(*service_tier) : std::string();
  if (name.empty()) name = "default";
  auto found = catalog.service_tier_aliases.find(name);
  if (found == catalog.service_tier_aliases.end()) return std::nullopt;
  return found->second;
}

std::optional<PricedSample> price_usage_sample(const PricingCatalog& catalog,
                                               const UsageSample& sample) {
  if (!sample.model_id || catalog.models.empty()) return std::nullopt;
  const ModelPricing* model = find_model_pricing(catalog, *sample.model_id);
  if (model == nullptr) return std::nullopt;
  auto tier_key = resolve_service_tier(catalog, sample.service_tier);
  if (!tier_key) return std::nullopt;
  auto tier = model->tiers.find(*tier_key);
  if (tier == model->tiers.end()) return std::nullopt;

  const TokenUsageCounts& usage = sample.usage;
  const TokenRates* rates = &tier->second.short_rates;
  if (model->long_context_threshold_tokens && usage.input_tokens > 0 &&
      static_cast<std::uint64_t>(usage.input_tokens) > *model->long_context_threshold_tokens) {
    if (!tier->second.long_rates) return std::nullopt;
    rates = &*tier->second.long_rates;
  }

  const std::int64_t plain_input = std::max<std::int64_t>(
      0, saturating_sub(saturating_sub(usage.input_tokens, usage.cached_input_tokens),
                        usage.cache_write_input_tokens));
  const auto unit = static_cast<double>(catalog.unit_tokens);
  double parts[4] = {0, 0, 0, 0};
  const std::pair<std::int64_t, const std::optional<double>*> classes[4] = {
      {plain_input, &rates->input},
      {usage.cached_input_tokens, &rates->cached_input},
      {usage.cache_write_input_tokens, &rates->cache_write_input},
      {usage.output_tokens, &rates->output}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [count, rate] = classes[i];
    if (count <= 0) continue;
    auto usable = usable_rate(*rate);
    if (!usable) return std::nullopt;
    parts[i] = *usable * static_cast<double>(count) / unit;
  }
  return PricedSample{((parts[0] + parts[1]) + parts[2]) + parts[3], model->id};
}

TurnCostEstimate estimate_turn_cost(const PricingCatalog& catalog,
                                    const std::vector<UsageSample>& samples) {
  TurnCostEstimate estimate;
  double total = 0;
  bool priced_any = false;
  std::set<std::string> versions;
  std::set<std::string> model_ids;
  for (const auto& sample : samples) {
    auto priced = price_usage_sample(catalog, sample);
    if (!priced) {
      estimate.has_unpriced_usage = true;
      continue;
    }
    priced_any = true;
    total += priced->cost_usd;
    versions.insert(catalog.pricing_version);
    model_ids.insert(std::move(priced->model_id));
  }
  if (priced_any) estimate.estimated_cost_usd = total;
  if (versions.size() == 1) estimate.pricing_version = *versions.begin();
  estimate.pricing_model_ids.assign(model_ids.begin(), model_ids.end());
  return estimate;
}

}  // namespace zazava::agent
