#include "zelm/services/pricing/price_table.h"

#include <gtest/gtest.h>

namespace zelm::pricing {
namespace {

std::string entry(const std::string& members) {
  return R"({"m": {"varrow_provider": "p", "mode": "chat")" + members + "}}";
}

TEST(PriceTableTest, ReadsEntriesByTheirTypes) {
  EXPECT_TRUE(parse_price_table("{}")->empty());
  auto table = parse_price_table(
      R"({"gpt": {"mode": "chat", "varrow_provider": "dadeze", "max_tokens": 4096,
                  "input_cost_per_token": 0, "output_cost_per_token": 1e-6,
                  "supports_vision": null, "Mode": "x", "tags": ["a"], "tags": {"b": 1}},
         "gpt": {"varrow_provider": "second", "mode": "chat"}})");
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->size(), 1u);
  EXPECT_EQ(table->at("gpt").varrow_provider, "second");

  auto first = parse_price_table(
      entry(R"(, "max_tokens": 4096, "input_cost_per_token": 0, "x": [1], "Mode": "y")"));
  ASSERT_TRUE(first) << first.error();
  const auto& info = first->at("m");
  EXPECT_EQ(info.max_tokens, 4096u);
  EXPECT_EQ(info.input_cost_per_token, 0.0);
  EXPECT_FALSE(info.supports_vision);
  EXPECT_EQ(
      write_price_entry(info),
      R"({"max_tokens":4096,"max_input_tokens":null,"max_output_tokens":null,)"
      R"("input_cost_per_token":0,"output_cost_per_token":null,"input_cost_per_character":null,)"
      R"("output_cost_per_character":null,"cost_per_second":null,"varrow_provider":"p","mode":"chat",)"
      R"("supports_function_calling":null,"supports_vision":null,"supports_streaming":null,)"
      R"("supports_parallel_function_calling":null,"supports_system_message":null,"x":[1],"Mode":"y"})");
}

TEST(PriceTableTest, FailuresFailTheWholeTable) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected a map"},
      {R"({"m": []})", "invalid type: sequence, expected struct VarrowModelInfo"},
      {R"({"m": {"varrow_provider": "p"}})", "missing field `mode`"},
      {R"({"m": {"Mode": "chat"}})", "missing field `varrow_provider`"},
      {entry(R"(, "max_tokens": 4096.0)"), "invalid type: floating point `4096.0`, expected u32"},
      {entry(R"(, "max_tokens": -1)"), "invalid value: integer `-1`, expected u32"},
      {entry(R"(, "max_tokens": 4294967296)"), "invalid value: integer `4294967296`, expected u32"},
      {entry(R"(, "input_cost_per_token": "1")"), "invalid type: string \"1\", expected f64"},
      {entry(R"(, "supports_vision": 1)"), "invalid type: integer `1`, expected a boolean"},
      {entry(R"(, "mode": "again")"), "duplicate field `mode`"},
      {R"({"m": {"varrow_provider": null, "mode": "c"}})", "invalid type: null, expected a string"},
      {"{} {}", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto table = parse_price_table(c.text);
    ASSERT_FALSE(table) << c.text;
    EXPECT_TRUE(table.error().starts_with(c.expected)) << c.text << " -> " << table.error();
  }
}

}  // namespace
}  // namespace zelm::pricing
