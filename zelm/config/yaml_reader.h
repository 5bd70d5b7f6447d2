#pragma once

// Typed reading of a parsed YAML document by the configuration's rules:
// exact keys, unknown keys ignored, duplicate and missing keys refused, value
// forms by type, and every error placed by its key path, line and column.

#include "zelm/config/yaml_document.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::config {

struct YamlReadError {
  std::string message;
  std::string path;  // "providers[0].name"; empty at the top level
  YamlMark mark;
  bool has_mark = true;

  // "{path}: {message} at line {l} column {c}", without the path at the top
  // level and without the place at the very start of the text.
  std::string to_string() const;
};

using ReadStatus = std::expected<void, YamlReadError>;

class YamlReader {
 public:
  explicit YamlReader(const YamlDocument& document) : doc_(document) {}

  const YamlDocument& document() const { return doc_; }
  const YamlNode& node(YamlRef ref) const { return doc_.at(ref); }

  // An error at `ref`'s place and the current key path.
  YamlReadError error_at(YamlRef ref, std::string message) const;
  YamlReadError invalid_type(YamlRef ref, std::string_view expected) const;

  // Counts a visit of `ref`; fails once alias jumps exceed 100 times the
  // number of parse events.
  ReadStatus visit(YamlRef ref);

  // Key path bookkeeping for the record readers.
  void push_key(std::string key);
  void push_index(std::size_t index);
  void pop();

  ReadStatus read(YamlRef ref, std::string& out);
  ReadStatus read(YamlRef ref, bool& out);
  ReadStatus read(YamlRef ref, std::uint16_t& out);
  ReadStatus read(YamlRef ref, std::uint32_t& out);
  // u64 fields; `usize` only changes the type name in errors.
  ReadStatus read_u64(YamlRef ref, std::uint64_t& out, std::string_view type_name = "u64");
  ReadStatus read(YamlRef ref, std::uint64_t& out) { return read_u64(ref, out); }
  ReadStatus read(YamlRef ref, float& out);
  ReadStatus read(YamlRef ref, double& out);
  // Free-form map: any scalar's text as keys, values as JSON; last key wins.
  ReadStatus read(YamlRef ref, std::map<std::string, boost::json::value>& out);

  // `~`, null, Null, NULL or nothing leave `out` empty; else the inner type.
  template <typename T>
  ReadStatus read_optional(YamlRef ref, std::optional<T>& out,
                           const std::function<ReadStatus(YamlRef, T&)>& inner);
  template <typename T>
  ReadStatus read(YamlRef ref, std::optional<T>& out) {
    return read_optional<T>(ref, out, [this](YamlRef r, T& v) { return read(r, v); });
  }

  // A sequence (nothing reads as empty), each item by `item`.
  template <typename T>
  ReadStatus read_list(YamlRef ref, std::vector<T>& out,
                       const std::function<ReadStatus(YamlRef, T&)>& item);
  template <typename T>
  ReadStatus read(YamlRef ref, std::vector<T>& out) {
    return read_list<T>(ref, out, [this](YamlRef r, T& v) { return read(r, v); });
  }

  // A unit choice written as its name or as a tag `!name` on a null value.
  // `names` are the names in the order errors list them.
  ReadStatus read_choice(YamlRef ref, const std::vector<std::string_view>& names,
                         std::string_view& chosen);

  // Reads and drops any value (an unknown key's), following its aliases.
  ReadStatus skip(YamlRef ref);

  // A JSON value of a YAML value (plain scalars resolved by the YAML rules).
  ReadStatus to_json(YamlRef ref, boost::json::value& out);

  // "integer `5`", "string \"x\"", "unit value", "map", ...
  std::string describe(YamlRef ref) const;

  std::string path() const;

 private:
  const YamlDocument& doc_;
  std::vector<std::string> path_;
  std::uint64_t alias_jumps_ = 0;
};

// One key of a record: its name (and a second spelling), whether it must be
// present, and how its value is read.
struct RecordField {
  std::string_view name;
  std::function<ReadStatus(YamlRef)> read;
  bool required = false;
  std::string_view alias = {};
};

// Reads a mapping as a record: a value written as nothing is an empty
// mapping; another non-mapping fails with "invalid type: ..., expected
// {record_name}". Each key is matched exactly; unknown keys are skipped; a
// key met twice fails with "duplicate field `{}`" naming the field; at the
// end the first missing required field fails with "missing field `{}`".
ReadStatus read_record(YamlReader& reader, YamlRef ref, std::string_view record_name,
                       const std::vector<RecordField>& fields);

// "unknown variant `x`, expected `a`" / "`a` or `b`" / "one of `a`, `b`, `c`".
std::string unknown_variant_message(std::string_view name,
                                    const std::vector<std::string_view>& names);

// Plain-scalar resolution shared with the JSON conversion.
bool is_yaml_bool(std::string_view text, bool* value = nullptr);
bool is_yaml_null(std::string_view text);

// ---------------------------------------------------------------------------

template <typename T>
ReadStatus YamlReader::read_optional(YamlRef ref, std::optional<T>& out,
                                     const std::function<ReadStatus(YamlRef, T&)>& inner) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  if (n.kind == YamlNode::Kind::kNothing || n.kind == YamlNode::Kind::kNull) {
    out.reset();
    return {};
  }
  T value{};
  if (auto status = inner(ref, value); !status) return status;
  out = std::move(value);
  return {};
}

template <typename T>
ReadStatus YamlReader::read_list(YamlRef ref, std::vector<T>& out,
                                 const std::function<ReadStatus(YamlRef, T&)>& item) {
  if (auto visited = visit(ref); !visited) return visited;
  const YamlNode& n = node(ref);
  out.clear();
  if (n.kind == YamlNode::Kind::kNothing) return {};
  if (n.kind != YamlNode::Kind::kSequence) return std::unexpected(invalid_type(ref, "a sequence"));
  for (std::size_t i = 0; i < n.items.size(); ++i) {
    push_index(i);
    T value{};
    auto status = item(n.items[i], value);
    pop();
    if (!status) return status;
    out.push_back(std::move(value));
  }
  return {};
}

}  // namespace zelm::config
