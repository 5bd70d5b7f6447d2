#pragma once

// The model price table: a JSON object from model names to price entries,
// read by the state assembly's first load and by every refresh.

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelm::pricing {

struct VarrowModelInfo {
  std::optional<std::uint32_t> max_tokens;
  std::optional<std::uint32_t> max_input_tokens;
  std::optional<std::uint32_t> max_output_tokens;
  std::optional<double> input_cost_per_token;
  std::optional<double> output_cost_per_token;
  std::optional<double> input_cost_per_character;
  std::optional<double> output_cost_per_character;
  std::optional<double> cost_per_second;
  std::string varrow_provider;
  std::string mode;
  std::optional<bool> supports_function_calling;
  std::optional<bool> supports_vision;
  std::optional<bool> supports_streaming;
  std::optional<bool> supports_parallel_function_calling;
  std::optional<bool> supports_system_message;
  // Every further member, in the order first met (a repeated one keeps its
  // last value); written after the fifteen keys.
  std::vector<std::pair<std::string, boost::json::value>> extra;
};

using PriceTable = std::unordered_map<std::string, VarrowModelInfo>;

// Reads the whole document; the first failure fails the table, with the JSON
// reader's message and place.
std::expected<PriceTable, std::string> parse_price_table(std::string_view text);

// One entry as the pricing route writes it: the fifteen keys in order with
// null for absent values, then the further members.
std::string write_price_entry(const VarrowModelInfo& entry);

}  // namespace zelm::pricing
