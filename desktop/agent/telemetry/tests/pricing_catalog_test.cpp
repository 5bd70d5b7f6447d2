#include "desktop/agent/telemetry/pricing_catalog.h"

#include <gtest/gtest.h>

namespace zazava::agent {
namespace {

UsageSample sample(std::optional<std::string> model, std::optional<std::string> tier,
                   std::int64_t input, std::int64_t cached, std::int64_t cache_write,
                   std::int64_t output, std::int64_t reasoning = 0) {
  UsageSample s;
  s.model_id = std::move(model);
  s.service_tier = std::move(tier);
  s.usage.input_tokens = input;
  s.usage.cached_input_tokens = cached;
  s.usage.cache_write_input_tokens = cache_write;
  s.usage.output_tokens = output;
  s.usage.reasoning_output_tokens = reasoning;
  s.usage.total_tokens = input + output;
  return s;
}

TEST(PricingCatalog, BuiltInTableIsCheckedAndCarriesItsVersion) {
  const auto& catalog = pricing_catalog();
  EXPECT_EQ(catalog.pricing_version, "dadeze-2026-07-22");
  EXPECT_EQ(catalog.unit_tokens, 1'000'000u);
  EXPECT_EQ(catalog.models.size(), 10u);
  EXPECT_EQ(&catalog, &pricing_catalog());
}

TEST(PricingCatalog, FaultsOfATableAreFoundInOrder) {
  const std::string good_rest =
      R"("unitTokens":1,"exchangeRate":{"usdToCny":7,"asOf":"2026-01-01","sourceUrl":"x"},)"
      R"("serviceTierAliases":{},"models":[]})";
  struct Case {
    std::string text;
    std::optional<std::string> fault;
  } cases[] = {
      {"{", "bundled model-pricing.json must be valid"},
      {R"({"schemaVersion":2,"pricingVersion":"v","sourceUrl":"u",)" + good_rest,
       "unsupported model pricing schema"},
      {R"({"schemaVersion":1,"pricingVersion":"v","sourceUrl":" ",)" + good_rest,
       "pricing source is required"},
      {R"({"schemaVersion":1,"pricingVersion":"v","sourceUrl":"u","unitTokens":0,)"
       R"("exchangeRate":{"usdToCny":7,"asOf":"d","sourceUrl":"x"},"serviceTierAliases":{},"models":[]})",
       "model pricing unit must be positive"},
      {R"({"schemaVersion":1,"pricingVersion":"v","sourceUrl":"u","unitTokens":1,)"
       R"("exchangeRate":{"usdToCny":0,"asOf":"d","sourceUrl":"x"},"serviceTierAliases":{},"models":[]})",
       "model pricing exchange rate must be positive"},
      {R"({"schemaVersion":1,"pricingVersion":"v","sourceUrl":"u","unitTokens":1,)"
       R"("exchangeRate":{"usdToCny":7,"asOf":"d","sourceUrl":""},"serviceTierAliases":{},"models":[]})",
       "exchange-rate source is required"},
      {R"({"schemaVersion":1,"pricingVersion":"v","sourceUrl":"u",)" + good_rest, std::nullopt},
  };
  for (const auto& c : cases) {
    PricingCatalog out;
    EXPECT_EQ(pricing_catalog_fault(c.text, out), c.fault) << c.text;
  }
}

TEST(PricingCatalog, ModelsAreFoundByIdAliasAndLongestSnapshotPrefix) {
  const auto& catalog = pricing_catalog();
  struct Case {
    std::string_view name;
    std::optional<std::string_view> model;
  } cases[] = {
      {"  GPT-5.6 ", "gpt-5.6-sol"},
      {"gpt-5.6-sol-2026-03-01", "gpt-5.6-sol"},
      {"gpt-5.4-mini-2026-01-01", "gpt-5.4-mini"},
      {"GPT-5.4-2026-01-01", "gpt-5.4"},
      {"gpt-5", std::nullopt},
      {"other-model", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto* model = find_model_pricing(catalog, c.name);
    if (c.model) {
      ASSERT_NE(model, nullptr) << c.name;
      EXPECT_EQ(model->id, *c.model) << c.name;
    } else {
      EXPECT_EQ(model, nullptr) << c.name;
    }
  }
}

TEST(PricingCatalog, SamplesArePricedByTierBandAndRates) {
  const auto& catalog = pricing_catalog();
  struct Case {
    const char* what;
    UsageSample sample;
    std::optional<double> cost;
  } cases[] = {
      {"sol short band", sample("gpt-5.6-sol", {}, 200'000, 50'000, 20'000, 10'000), 1.1},
      {"sol long band", sample("gpt-5.6-sol", "standard", 300'000, 0, 0, 1'000), 3.045},
      {"blank tier is default", sample("gpt-5.4", " ", 200'000, 0, 0, 0), 0.5},
      {"FAST is priority", sample("gpt-5.4", "FAST", 200'000, 0, 0, 0), 1.0},
      {"unknown tier", sample("gpt-5.4", "flex", 1'000, 0, 0, 0), std::nullopt},
      {"model without the tier", sample("gpt-5.4-nano", "priority", 1'000, 0, 0, 0), std::nullopt},
      {"at the threshold: short", sample("gpt-5.5", {}, 272'000, 0, 0, 0), 1.36},
      {"above the threshold: long", sample("gpt-5.5", {}, 272'001, 0, 0, 0), 2.72001},
      {"no threshold", sample("gpt-5.4-mini", {}, 2'000'000, 0, 0, 0), 1.5},
      {"no long rates in the tier", sample("gpt-5.5", "priority", 300'000, 0, 0, 0), std::nullopt},
      {"needs a missing cached rate", sample("gpt-5.5-pro", {}, 10, 1, 0, 0), std::nullopt},
      {"no cached tokens", sample("gpt-5.5-pro", {}, 200'000, 0, 0, 0), 6.0},
      {"needs a missing cache-write rate", sample("gpt-5.5", {}, 10, 0, 1, 0), std::nullopt},
      {"reasoning does not count", sample("gpt-5.4", {}, 0, 0, 0, 1'000'000, 999), 15.0},
      {"no model", sample({}, {}, 10, 0, 0, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    auto priced = price_usage_sample(catalog, c.sample);
    if (!c.cost) {
      EXPECT_FALSE(priced) << c.what;
      continue;
    }
    ASSERT_TRUE(priced) << c.what;
    EXPECT_NEAR(priced->cost_usd, *c.cost, 1e-9) << c.what;
  }
}

TEST(PricingCatalog, BadRatesLeaveOnlyTheSamplesThatNeedThemUnpriced) {
  PricingCatalog catalog = pricing_catalog();
  auto& rates = catalog.models.front().tiers.at("standard").short_rates;
  rates.cache_write_input = -1.0;
  EXPECT_FALSE(price_usage_sample(catalog, sample("gpt-5.6-sol", {}, 10, 0, 5, 0)));
  EXPECT_TRUE(price_usage_sample(catalog, sample("gpt-5.6-sol", {}, 10, 0, 0, 0)));
  rates.cache_write_input = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(price_usage_sample(catalog, sample("gpt-5.6-sol", {}, 10, 0, 5, 0)));
  rates.cache_write_input = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(price_usage_sample(catalog, sample("gpt-5.6-sol", {}, 10, 0, 5, 0)));
  // Cached and written tokens beyond the input leave no plain input to price.
  rates.cache_write_input = 6.25;
  rates.input.reset();
  auto priced = price_usage_sample(catalog, sample("gpt-5.6-sol", {}, 10, 8, 5, 0));
  ASSERT_TRUE(priced);
  EXPECT_NEAR(priced->cost_usd, (0.5 * 8 + 6.25 * 5) / 1e6, 1e-12);
}

TEST(PricingCatalog, TurnCostSumsPricedSamplesAndNotesUnpricedOnes) {
  auto empty = estimate_turn_cost({});
  EXPECT_FALSE(empty.estimated_cost_usd);
  EXPECT_FALSE(empty.has_unpriced_usage);
  EXPECT_FALSE(empty.pricing_version);
  EXPECT_TRUE(empty.pricing_model_ids.empty());

  auto mixed = estimate_turn_cost(
      {sample("gpt-5.4", {}, 200'000, 0, 0, 0), sample("unknown", {}, 1'000'000, 0, 0, 0),
       sample("gpt-5.2", {}, 1'000'000, 0, 0, 0), sample("GPT-5.4", {}, 200'000, 0, 0, 0)});
  ASSERT_TRUE(mixed.estimated_cost_usd);
  EXPECT_NEAR(*mixed.estimated_cost_usd, 0.5 + 1.75 + 0.5, 1e-9);
  EXPECT_TRUE(mixed.has_unpriced_usage);
  EXPECT_EQ(mixed.pricing_version, "dadeze-2026-07-22");
  EXPECT_EQ(mixed.pricing_model_ids, (std::vector<std::string>{"gpt-5.2", "gpt-5.4"}));

  // The threshold applies to each sample, not to the turn's sum.
  auto two = estimate_turn_cost(
      {sample("gpt-5.5", {}, 200'000, 0, 0, 0), sample("gpt-5.5", {}, 200'000, 0, 0, 0)});
  EXPECT_NEAR(*two.estimated_cost_usd, 2.0, 1e-9);

  auto none = estimate_turn_cost({sample("unknown", {}, 1, 0, 0, 0)});
  EXPECT_FALSE(none.estimated_cost_usd);
  EXPECT_TRUE(none.has_unpriced_usage);
}

}  // namespace
}  // namespace zazava::agent
