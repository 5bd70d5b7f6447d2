#include "zelm/services/pricing/price_table.h"

#include "common/json/text_source.h"
#include "common/json/writer.h"

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zelm::pricing {

namespace {

using zazava::json::Kind;
using zazava::json::Number;
using zazava::json::TextSource;

constexpr std::array<std::string_view, 15> kKeys = {"max_tokens",
                                                    "max_input_tokens",
                                                    "max_output_tokens",
                                                    "input_cost_per_token",
                                                    "output_cost_per_token",
                                                    "input_cost_per_character",
                                                    "output_cost_per_character",
                                                    "cost_per_second",
                                                    "varrow_provider",
                                                    "mode",
                                                    "supports_function_calling",
                                                    "supports_vision",
                                                    "supports_streaming",
                                                    "supports_parallel_function_calling",
                                                    "supports_system_message"};

// null reads as absent for the optional members.
bool read_null_or(TextSource& src, bool& is_null) {
  Kind kind;
  if (!src.peek_kind(kind)) return false;
  is_null = kind == Kind::null;
  return !is_null || src.read_null();
}

bool read_u32(TextSource& src, std::optional<std::uint32_t>& out) {
  bool is_null = false;
  if (!read_null_or(src, is_null)) return false;
  if (is_null) return true;
  Kind kind;
  if (!src.peek_kind(kind)) return false;
  if (kind != Kind::number) return src.fail_invalid_type("u32");
  Number number;
  if (!src.read_number(number)) return false;
  if (number.kind == Number::Kind::floating) {
    return src.fail(fmt::format("invalid type: {}, expected u32", number.describe()));
  }
  if (number.kind == Number::Kind::negative_integer ||
      number.u > std::numeric_limits<std::uint32_t>::max()) {
    return src.fail(fmt::format("invalid value: {}, expected u32", number.describe()));
  }
  out = static_cast<std::uint32_t>(number.u);
  return true;
}

bool read_f64(TextSource& src, std::optional<double>& out) {
  bool is_null = false;
  if (!read_null_or(src, is_null)) return false;
  if (is_null) return true;
  Kind kind;
  if (!src.peek_kind(kind)) return false;
  if (kind != Kind::number) return src.fail_invalid_type("f64");
  Number number;
  if (!src.read_number(number)) return false;
  out = number.as_double();
  return true;
}

bool read_flag(TextSource& src, std::optional<bool>& out) {
  bool is_null = false;
  if (!read_null_or(src, is_null)) return false;
  if (is_null) return true;
  bool value = false;
  if (!src.read_bool(value)) return false;
  out = value;
  return true;
}

bool read_entry(TextSource& src, VarrowModelInfo& entry) {
  Kind kind;
  if (!src.peek_kind(kind)) return false;
  if (kind != Kind::object) return src.fail_invalid_type("struct VarrowModelInfo");
  if (!src.begin_object()) return false;
  std::array<bool, kKeys.size()> seen{};
  for (;;) {
    std::string key;
    bool more = false;
    if (!src.next_key(key, more)) return false;
    if (!more) break;
    std::size_t index = 0;
    while (index < kKeys.size() && kKeys[index] != key)
      ++index;
    if (index == kKeys.size()) {
      boost::json::value value;
      if (!src.read_any(value)) return false;
      auto it = std::find_if(entry.extra.begin(), entry.extra.end(),
                             [&](const auto& item) { return item.first == key; });
      if (it != entry.extra.end()) {
        it->second = std::move(value);
      } else {
        entry.extra.emplace_back(std::move(key), std::move(value));
      }
      continue;
    }
    if (seen[index]) return src.fail(fmt::format("duplicate field `{}`", key));
    seen[index] = true;
    bool ok = true;
    switch (index) {
      case 0:
        ok = read_u32(src, entry.max_tokens);
        break;
      case 1:
        ok = read_u32(src, entry.max_input_tokens);
        break;
      case 2:
        ok = read_u32(src, entry.max_output_tokens);
        break;
      case 3:
        ok = read_f64(src, entry.input_cost_per_token);
        break;
      case 4:
        ok = read_f64(src, entry.output_cost_per_token);
        break;
      case 5:
        ok = read_f64(src, entry.input_cost_per_character);
        break;
      case 6:
        ok = read_f64(src, entry.output_cost_per_character);
        break;
      case 7:
        ok = read_f64(src, entry.cost_per_second);
        break;
      case 8:
        ok = src.read_string(entry.varrow_provider);
        break;
      case 9:
        ok = src.read_string(entry.mode);
        break;
      case 10:
        ok = read_flag(src, entry.supports_function_calling);
        break;
      case 11:
        ok = read_flag(src, entry.supports_vision);
        break;
      case 12:
        ok = read_flag(src, entry.supports_streaming);
        break;
      case 13:
        ok = read_flag(src, entry.supports_parallel_function_calling);
        break;
      default:
        ok = read_flag(src, entry.supports_system_message);
        break;
    }
    if (!ok) return false;
  }
  if (!seen[8]) return src.fail("missing field `varrow_provider`");
  if (!seen[9]) return src.fail("missing field `mode`");
  return true;
}

std::string number_text(double value) {
  return fmt::format("{}", value);
}

}  // namespace

std::expected<PriceTable, std::string> parse_price_table(std::string_view text) {
  TextSource src(text);
  PriceTable table;
  bool ok = src.begin_object();
  while (ok) {
    std::string model;
    bool more = false;
    if (!src.next_key(model, more)) break;
    if (!more) {
      ok = src.finish();
      if (ok) return table;
      break;
    }
    VarrowModelInfo entry;
    if (!read_entry(src, entry)) break;
    table.insert_or_assign(std::move(model), std::move(entry));
  }
  return std::unexpected(src.error());
}

std::string write_price_entry(const VarrowModelInfo& entry) {
  std::string out = "{";
  const auto key = [&out](std::string_view name) {
    if (out.size() > 1) out += ',';
    out += boost::json::serialize(boost::json::string(name));
    out += ':';
  };
  const auto u32 = [&](std::string_view name, const std::optional<std::uint32_t>& value) {
    key(name);
    out += value ? std::to_string(*value) : "null";
  };
  const auto f64 = [&](std::string_view name, const std::optional<double>& value) {
    key(name);
    out += value && std::isfinite(*value) ? number_text(*value) : "null";
  };
  const auto flag = [&](std::string_view name, const std::optional<bool>& value) {
    key(name);
    out += value ? (*value ? "true" : "false") : "null";
  };
  u32("max_tokens", entry.max_tokens);
  u32("max_input_tokens", entry.max_input_tokens);
  u32("max_output_tokens", entry.max_output_tokens);
  f64("input_cost_per_token", entry.input_cost_per_token);
  f64("output_cost_per_token", entry.output_cost_per_token);
  f64("input_cost_per_character", entry.input_cost_per_character);
  f64("output_cost_per_character", entry.output_cost_per_character);
  f64("cost_per_second", entry.cost_per_second);
  key("varrow_provider");
  out += boost::json::serialize(boost::json::string(entry.varrow_provider));
  key("mode");
  out += boost::json::serialize(boost::json::string(entry.mode));
  flag("supports_function_calling", entry.supports_function_calling);
  flag("supports_vision", entry.supports_vision);
  flag("supports_streaming", entry.supports_streaming);
  flag("supports_parallel_function_calling", entry.supports_parallel_function_calling);
  flag("supports_system_message", entry.supports_system_message);
  for (const auto& [name, value] : entry.extra) {
    key(name);
    zazava::json::TextWriter writer;  // doubles without boost's exponent form
    writer.any(value);
    out += writer.take();
  }
  return out + "}";
}

}  // namespace zelm::pricing
