#include "zelm/config/yaml_reader.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>

namespace zelm::config {

namespace {

using Kind = YamlNode::Kind;

// A plain scalar read as an integer by the YAML rules: optional sign, then
// decimal digits or a 0x / 0o / 0b form.
struct YamlInteger {
  bool negative = false;
  unsigned __int128 magnitude = 0;
  bool overflow = false;  // beyond 128 bits
};

std::optional<YamlInteger> parse_yaml_integer(std::string_view text) {
  YamlInteger result;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    result.negative = text[0] == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base) return std::nullopt;
    const unsigned __int128 limit = (~static_cast<unsigned __int128>(0) - digit) / base;
    if (result.magnitude > limit) result.overflow = true;
    result.magnitude = result.magnitude * base + digit;
  }
  return result;
}

std::string to_decimal(unsigned __int128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

std::string integer_text(const YamlInteger& value) {
  return (value.negative ? "-" : "") + to_decimal(value.magnitude);
}

bool is_inf_spelling(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return text == ".inf" || text == ".Inf" || text == ".INF";
}

bool is_nan_spelling(std::string_view text) {
  return text == ".nan" || text == ".NaN" || text == ".NAN";
}

// A plain scalar read as a floating-point number: integers, decimals with an
// optional exponent, and the YAML spellings of infinity and not-a-number. A
// decimal that would only give an infinity is not a number.
std::optional<double> parse_yaml_float(std::string_view text) {
  if (is_inf_spelling(text)) {
    return text[0] == '-' ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
  }
  if (is_nan_spelling(text)) return std::numeric_limits<double>::quiet_NaN();
  static const std::regex kFloat(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
  if (!std::regex_match(text.begin(), text.end(), kFloat)) return std::nullopt;
  const std::string copy(text);
  const double value = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

std::string quote_debug(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

bool is_yaml_bool(std::string_view text, bool* value) {
  if (text == "true" || text == "True" || text == "TRUE") {
    if (value) *value = true;
    return true;
  }
  if (text == "false" || text == "False" || text == "FALSE") {
    if (value) *value = false;
    return true;
  }
  return false;
}

bool is_yaml_null(std::string_view text) {
  return text == "~" || text == "null" || text == "Null" || text == "NULL";
}

std::string YamlReadError::to_string() const {
  std::string text = path.empty() ? message : path + ": " + message;
  if (has_mark && mark.pos > 0) {
    text += fmt::format(" at line {} column {}", mark.line, mark.column);
  }
  return text;
}

std::string YamlReader::path() const {
  std::string text;
  for (const auto& segment : path_) {
    if (!text.empty() && segment.front() != '[') text += '.';
    text += segment;
  }
  return text;
}

void YamlReader::push_key(std::string key) {
  path_.push_back(std::move(key));
}
void YamlReader::push_index(std::size_t index) {
  path_.push_back(fmt::format("[{}]", index));
}
void YamlReader::pop() {
  path_.pop_back();
}

YamlReadError YamlReader::error_at(YamlRef ref, std::string message) const {
  return YamlReadError{std::move(message), path(), node(ref).mark, true};
}

YamlReadError YamlReader::invalid_type(YamlRef ref, std::string_view expected) const {
  return error_at(ref, fmt::format("invalid type: {}, expected {}", describe(ref), expected));
}

ReadStatus YamlReader::visit(YamlRef ref) {
  if (!ref.via_alias) return {};
  ++alias_jumps_;
  if (alias_jumps_ > 100 * static_cast<std::uint64_t>(doc_.event_count)) {
    return std::unexpected(error_at(ref, "repetition limit exceeded"));
  }
  return {};
}

std::string YamlReader::describe(YamlRef ref) const {
  const YamlNode& n = node(ref);
  switch (n.kind) {
    case Kind::kNothing:
    case Kind::kNull:
      return "unit value";
    case Kind::kSequence:
      return "sequence";
    case Kind::kMapping:
      return "map";
    case Kind::kScalar:
      break;
  }
  if (!n.tag.empty()) return "enum";
  if (!n.plain) return "string " + quote_debug(n.text);
  if (is_yaml_bool(n.text))
    return fmt::format("boolean `{}`",
                       n.text.front() == 't' || n.text.front() == 'T' ? "true" : "false");
  if (auto integer = parse_yaml_integer(n.text); integer && !integer->overflow) {
    return fmt::format("integer `{}`", integer_text(*integer));
  }
  if (auto number = parse_yaml_float(n.text)) {
    return fmt::format("floating point `{}`", float_text(*number));
  }
  return "string " + quote_debug(n.text);
}

ReadStatus YamlReader::read(YamlRef ref, std::string& out) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  if (n.kind == Kind::kMapping || n.kind == Kind::kSequence) {
    return std::unexpected(invalid_type(ref, "a string"));
  }
  out = n.text;
  return {};
}

ReadStatus YamlReader::read(YamlRef ref, bool& out) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  if (n.kind == Kind::kScalar && n.plain && n.tag.empty() && is_yaml_bool(n.text, &out)) return {};
  return std::unexpected(invalid_type(ref, "a boolean"));
}

namespace {

template <typename T>
ReadStatus read_unsigned(YamlReader& reader, YamlRef ref, T& out, std::string_view type_name) {
  if (auto visited = reader.visit(ref); !visited) return visited;
  const YamlNode& n = reader.node(ref);
  std::optional<YamlInteger> integer;
  if (n.kind == Kind::kScalar && n.plain && n.tag.empty()) integer = parse_yaml_integer(n.text);
  if (!integer) return std::unexpected(reader.invalid_type(ref, type_name));
  const unsigned __int128 u64_max = std::numeric_limits<std::uint64_t>::max();
  if (integer->overflow || (!integer->negative && integer->magnitude > u64_max)) {
    return std::unexpected(
        reader.error_at(ref, fmt::format("invalid type: integer `{}` as u128, expected {}",
                                         integer_text(*integer), type_name)));
  }
  if ((integer->negative && integer->magnitude != 0) ||
      integer->magnitude > std::numeric_limits<T>::max()) {
    return std::unexpected(
        reader.error_at(ref, fmt::format("invalid value: integer `{}`, expected {}",
                                         integer_text(*integer), type_name)));
  }
  out = static_cast<T>(integer->magnitude);
  return {};
}

}  // namespace

ReadStatus YamlReader::read(YamlRef ref, std::uint16_t& out) {
  return read_unsigned(*this, ref, out, "u16");
}

ReadStatus YamlReader::read(YamlRef ref, std::uint32_t& out) {
  return read_unsigned(*this, ref, out, "u32");
}

ReadStatus YamlReader::read_u64(YamlRef ref, std::uint64_t& out, std::string_view type_name) {
  return read_unsigned(*this, ref, out, type_name);
}

ReadStatus YamlReader::read(YamlRef ref, double& out) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  std::optional<double> number;
  if (n.kind == Kind::kScalar && n.plain && n.tag.empty()) number = parse_yaml_float(n.text);
  if (!number) return std::unexpected(invalid_type(ref, "f64"));
  out = *number;
  return {};
}

ReadStatus YamlReader::read(YamlRef ref, float& out) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  std::optional<double> number;
  if (n.kind == Kind::kScalar && n.plain && n.tag.empty()) number = parse_yaml_float(n.text);
  if (number && std::isfinite(*number) &&
      std::fabs(*number) > static_cast<double>(std::numeric_limits<float>::max())) {
    // Only an infinity in single precision: not a number for this field.
    const float rounded = static_cast<float>(*number);
    if (std::isinf(rounded)) number.reset();
  }
  if (!number) return std::unexpected(invalid_type(ref, "f32"));
  out = static_cast<float>(*number);
  return {};
}

ReadStatus YamlReader::to_json(YamlRef ref, boost::json::value& out) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  switch (n.kind) {
    case Kind::kNothing:
    case Kind::kNull:
      out = nullptr;
      return {};
    case Kind::kSequence: {
      boost::json::array array;
      for (const auto item : n.items) {
        boost::json::value value;
        if (auto status = to_json(item, value); !status) return status;
        array.push_back(std::move(value));
      }
      out = std::move(array);
      return {};
    }
    case Kind::kMapping: {
      boost::json::object object;
      for (const auto& [key, value_ref] : n.entries) {
        std::string name;
        if (auto status = read(key, name); !status) return status;
        boost::json::value value;
        if (auto status = to_json(value_ref, value); !status) return status;
        object[name] = std::move(value);
      }
      out = std::move(object);
      return {};
    }
    case Kind::kScalar:
      break;
  }
  if (!n.plain) {
    out = n.text;
    return {};
  }
  bool flag = false;
  if (is_yaml_bool(n.text, &flag)) {
    out = flag;
  } else if (auto integer = parse_yaml_integer(n.text);
             integer && !integer->overflow &&
             integer->magnitude <= std::numeric_limits<std::uint64_t>::max()) {
    if (!integer->negative) {
      out = static_cast<std::uint64_t>(integer->magnitude);
    } else if (integer->magnitude <= static_cast<unsigned __int128>(1) << 63) {
      out = static_cast<std::int64_t>(-static_cast<__int128>(integer->magnitude));
    } else {
      out = -static_cast<double>(integer->magnitude);
    }
    if (out.is_uint64() &&
        out.as_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(out.as_uint64());
    }
  } else if (auto number = parse_yaml_float(n.text)) {
    out = *number;
  } else {
    out = n.text;
  }
  return {};
}

ReadStatus YamlReader::read(YamlRef ref, std::map<std::string, boost::json::value>& out) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  out.clear();
  if (n.kind == Kind::kNothing) return {};
  if (n.kind != Kind::kMapping) return std::unexpected(invalid_type(ref, "a map"));
  for (const auto& [key, value_ref] : n.entries) {
    std::string name;
    if (auto status = read(key, name); !status) return status;
    push_key(name);
    boost::json::value value;
    auto status = to_json(value_ref, value);
    pop();
    if (!status) return status;
    out[name] = std::move(value);
  }
  return {};
}

ReadStatus YamlReader::read_choice(YamlRef ref, const std::vector<std::string_view>& names,
                                   std::string_view& chosen) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  std::string name;
  if (!n.tag.empty()) {
    name = n.tag.substr(1);
    const bool null_value =
        n.kind == Kind::kScalar && (n.text.empty() || (n.plain && is_yaml_null(n.text)));
    if (!null_value) return std::unexpected(invalid_type(ref, "unit variant"));
  } else if (n.kind == Kind::kMapping || n.kind == Kind::kSequence) {
    return std::unexpected(invalid_type(ref, "a YAML tag starting with '!'"));
  } else {
    name = n.text;
  }
  for (const auto candidate : names) {
    if (candidate == name) {
      chosen = candidate;
      return {};
    }
  }
  return std::unexpected(error_at(ref, unknown_variant_message(name, names)));
}

ReadStatus YamlReader::skip(YamlRef ref) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  for (const auto item : n.items) {
    if (auto status = skip(item); !status) return status;
  }
  for (const auto& [key, value] : n.entries) {
    if (auto status = skip(key); !status) return status;
    if (auto status = skip(value); !status) return status;
  }
  return {};
}

std::string unknown_variant_message(std::string_view name,
                                    const std::vector<std::string_view>& names) {
  std::string expected;
  if (names.size() == 1) {
    expected = fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    expected = fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    expected = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", names[i]);
    }
  }
  return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

ReadStatus read_record(YamlReader& reader, YamlRef ref, std::string_view record_name,
                       const std::vector<RecordField>& fields) {
  if (auto visited = reader.visit(ref); !visited) return visited;
  const YamlNode& n = reader.node(ref);
  if (n.kind != Kind::kNothing && n.kind != Kind::kMapping) {
    return std::unexpected(reader.invalid_type(ref, record_name));
  }
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key_ref, value_ref] : n.entries) {
    const YamlNode& key = reader.node(key_ref);
    if (key.kind == Kind::kMapping || key.kind == Kind::kSequence) {
      return std::unexpected(reader.invalid_type(key_ref, "a string"));
    }
    std::size_t index = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == key.text || (!fields[i].alias.empty() && fields[i].alias == key.text)) {
        index = i;
        break;
      }
    }
    if (index == fields.size()) {
      reader.push_key(key.text);
      auto status = reader.skip(value_ref);
      reader.pop();
      if (!status) return status;
      continue;
    }
    if (seen[index]) {
      return std::unexpected(
          reader.error_at(ref, fmt::format("duplicate field `{}`", fields[index].name)));
    }
    seen[index] = true;
    reader.push_key(key.text);
    auto status = fields[index].read(value_ref);
    reader.pop();
    if (!status) return status;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].required && !seen[i]) {
      return std::unexpected(
          reader.error_at(ref, fmt::format("missing field `{}`", fields[i].name)));
    }
  }
  return {};
}

}  // namespace zelm::config
