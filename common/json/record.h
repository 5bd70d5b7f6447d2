#pragma once

// Records: plain structs whose JSON form is declared once, as a table of
// fields, and read and written by one generic codec.
//
//   struct SkillSettingsStore {
//     std::uint32_t version = 1;                 // defaults come from the struct
//     std::vector<WorkspaceSkillSettings> workspaces;
//     std::uint64_t updated_at = 0;
//   };
//   template <> struct zazava::json::RecordTraits<SkillSettingsStore> {
//     static constexpr std::string_view name = "SkillSettingsStore";
//     static constexpr auto fields = std::tuple{
//         field("version", &SkillSettingsStore::version),
//         field("workspaces", &SkillSettingsStore::workspaces),
//         field("updatedAt", &SkillSettingsStore::updated_at)};
//     // optional: static constexpr bool deny_unknown_fields = true;
//     // optional: static constexpr bool positional_form = false;
//     // optional: static constexpr bool all_positions_required = true;
//   };
//
// Reading follows the stored-document rules: an object with members in any
// order, or an array holding the fields in order; unknown members skipped
// (or refused); a member given twice refused; a missing member keeps the
// struct's default unless the field is required(); optional members take
// null as absent. A shorter array leaves the trailing fields at their
// defaults unless one of them is required, or the record says
// all_positions_required (every position must be there, null standing for an
// absent optional). Writing is compact, in field order, null for absent
// values.

#include <algorithm>
#include <bitset>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/codec.h"
#include "common/json/text_source.h"
#include "common/json/value_source.h"
#include "common/json/writer.h"

namespace zazava::json {

template <class T>
struct RecordTraits;

template <class T>
concept HasRecordTraits = requires {
  RecordTraits<T>::name;
  RecordTraits<T>::fields;
};

// One member of a record's JSON form.
template <class R, class M, class C>
struct Field {
  using Record = R;
  using Member = M;
  using FieldCodec = C;

  std::string_view name;
  M R::*member;
  bool is_required = false;
  bool is_never_written = false;
  bool is_never_read = false;
  std::string_view alias_name{};
  bool (*skip_when)(const M&) = nullptr;

  // Missing member fails with "missing field `name`".
  constexpr Field required() const {
    Field copy = *this;
    copy.is_required = true;
    return copy;
  }
  // Also read under a second name (written under `name` only).
  constexpr Field alias(std::string_view other) const {
    Field copy = *this;
    copy.alias_name = other;
    return copy;
  }
  // Left out of the written form when `predicate` holds.
  constexpr Field skip_if(bool (*predicate)(const M&)) const {
    Field copy = *this;
    copy.skip_when = predicate;
    return copy;
  }
  constexpr Field skip_if_absent() const {
    return skip_if(+[](const M& value) { return !value.has_value(); });
  }
  constexpr Field skip_if_empty() const {
    return skip_if(+[](const M& value) { return value.empty(); });
  }
  // Read but never written (kept only on the reading side).
  constexpr Field never_written() const {
    Field copy = *this;
    copy.is_never_written = true;
    return copy;
  }
  // Written but never read: a member of that name is treated as unknown.
  constexpr Field never_read() const {
    Field copy = *this;
    copy.is_never_read = true;
    return copy;
  }
};

template <class C = void, class R, class M>
constexpr auto field(std::string_view name, M R::*member) {
  using UsedCodec = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;
  return Field<R, M, UsedCodec>{name, member};
}

namespace detail {

template <class T>
constexpr bool deny_unknown_fields() {
  if constexpr (requires { RecordTraits<T>::deny_unknown_fields; }) {
    return RecordTraits<T>::deny_unknown_fields;
  } else {
    return false;
  }
}

template <class T>
constexpr bool positional_form() {
  if constexpr (requires { RecordTraits<T>::positional_form; }) {
    return RecordTraits<T>::positional_form;
  } else {
    return true;
  }
}

template <class T>
constexpr bool all_positions_required() {
  if constexpr (requires { RecordTraits<T>::all_positions_required; }) {
    return RecordTraits<T>::all_positions_required;
  } else {
    return false;
  }
}

template <class T>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(RecordTraits<T>::fields)>>;
}

// Sorted (name, field index) pairs, aliases included, for member lookup.
template <class T>
const std::vector<std::pair<std::string_view, std::size_t>>& field_lookup() {
  static const auto table = [] {
    std::vector<std::pair<std::string_view, std::size_t>> entries;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... fields) {
          (
              [&](const auto& f) {
                if (!f.is_never_read) {
                  entries.emplace_back(f.name, index);
                  if (!f.alias_name.empty()) entries.emplace_back(f.alias_name, index);
                }
                ++index;
              }(fields),
              ...);
        },
        RecordTraits<T>::fields);
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  return table;
}

template <class T>
std::vector<std::string_view> readable_field_names() {
  std::vector<std::string_view> names;
  std::apply(
      [&](const auto&... fields) {
        ((fields.is_never_read ? void() : names.push_back(fields.name)), ...);
      },
      RecordTraits<T>::fields);
  return names;
}

template <class T>
std::string record_expected() {
  return "struct " + std::string(RecordTraits<T>::name);
}

// "struct Usage with 6 elements", "struct StreamOptions with 1 element".
inline std::string with_elements(std::string_view expected, std::size_t count) {
  return std::string(expected) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

template <std::size_t I, class T, class Source>
bool read_field(Source& source, T& out) {
  const auto& f = std::get<I>(RecordTraits<T>::fields);
  using FieldType = std::remove_cvref_t<decltype(f)>;
  return FieldType::FieldCodec::read(source, out.*(f.member));
}

template <class T, class Source, std::size_t... I>
bool read_field_by_index(Source& source, T& out, std::size_t index, std::index_sequence<I...>) {
  bool ok = false;
  ((index == I ? (ok = read_field<I>(source, out), true) : false) || ...);
  return ok;
}

struct FieldMeta {
  std::string_view name;
  bool required = false;
};

template <class T>
FieldMeta field_meta(std::size_t index) {
  FieldMeta meta;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... fields) {
        ((i++ == index ? void(meta = FieldMeta{fields.name, fields.is_required}) : void()), ...);
      },
      RecordTraits<T>::fields);
  return meta;
}

template <class T, class Source>
bool read_object_form(Source& source, T& out) {
  constexpr std::size_t kCount = field_count<T>();
  if (!source.begin_object()) return false;
  std::bitset<kCount> seen;
  const auto& lookup = field_lookup<T>();
  std::string key;
  while (true) {
    bool more = false;
    if (!source.next_key(key, more)) return false;
    if (!more) break;
    const auto it = std::lower_bound(
        lookup.begin(), lookup.end(), key,
        [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
    if (it == lookup.end() || it->first != key) {
      if constexpr (deny_unknown_fields<T>()) {
        const auto names = readable_field_names<T>();
        return source.fail(unknown_field(key, names));
      } else {
        if (!source.skip_value()) return false;
        continue;
      }
    }
    const std::size_t index = it->second;
    if (seen.test(index)) return source.fail(duplicate_field(field_meta<T>(index).name));
    seen.set(index);
    if (!read_field_by_index(source, out, index, std::make_index_sequence<kCount>{})) return false;
  }
  for (std::size_t index = 0; index < kCount; ++index) {
    if (!seen.test(index) && field_meta<T>(index).required) {
      return source.fail(missing_field(field_meta<T>(index).name));
    }
  }
  return true;
}

// `expected` names the record in a too-short array's error ("struct X", or
// "struct variant Union::X" for a variant of a tagged union).
template <class T, class Source>
bool read_positional_form(Source& source, T& out, std::string_view expected) {
  constexpr std::size_t kCount = field_count<T>();
  if (!source.begin_array()) return false;
  for (std::size_t index = 0; index < kCount; ++index) {
    bool more = false;
    if (!source.next_element(more)) return false;
    if (!more) {
      // The fields after the end keep their defaults; the first required one
      // among them fails, counted by its position (a short array whose
      // missing tail has defaults up to a required field names that field).
      for (std::size_t rest = index; rest < kCount; ++rest) {
        if (all_positions_required<T>() || field_meta<T>(rest).required) {
          return source.fail(invalid_length(rest, with_elements(expected, kCount)));
        }
      }
      return true;
    }
    if (!read_field_by_index(source, out, index, std::make_index_sequence<kCount>{})) return false;
  }
  bool more = false;
  if (!source.next_element(more)) return false;
  if (more) return source.fail_extra_elements(kCount);
  return true;
}

// The record's members from an object or an array; anything else is left to
// the caller (the record's own invalid-type error, or a union's).
template <class T, class Source>
bool read_record_body(Source& source, T& out, Kind kind, std::string_view expected) {
  if (kind == Kind::object) return read_object_form(source, out);
  return read_positional_form(source, out, expected);
}

template <class T, class Writer>
void write_fields(Writer& writer, const T& value) {
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& f) {
              using FieldType = std::remove_cvref_t<decltype(f)>;
              if (f.is_never_written) return;
              const auto& member = value.*(f.member);
              if (f.skip_when != nullptr && f.skip_when(member)) return;
              writer.key(f.name);
              FieldType::FieldCodec::write(writer, member);
            }(fields),
            ...);
      },
      RecordTraits<T>::fields);
}

}  // namespace detail

template <HasRecordTraits T>
struct Codec<T> {
  template <class Source>
  static bool read(Source& source, T& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind == Kind::object || (kind == Kind::array && detail::positional_form<T>())) {
      return detail::read_record_body(source, out, kind, detail::record_expected<T>());
    }
    return source.fail_invalid_type(detail::record_expected<T>());
  }

  template <class Writer>
  static void write(Writer& writer, const T& value) {
    writer.begin_object();
    detail::write_fields(writer, value);
    writer.end_object();
  }
};

// --- entry points ------------------------------------------------------------

// Reads a whole document: the value, then only white space.
template <class T>
std::expected<T, std::string> from_json(std::string_view text) {
  TextSource source(text);
  T out{};
  if (!Codec<T>::read(source, out) || !source.finish()) {
    return std::unexpected(source.error());
  }
  return out;
}

// Reads from a value already in memory (command arguments and the like).
template <class T>
std::expected<T, std::string> from_value(const boost::json::value& value) {
  ValueSource source(value);
  T out{};
  if (!Codec<T>::read(source, out)) return std::unexpected(source.error());
  return out;
}

template <class T>
std::string to_json(const T& value, TextWriter::Style style = TextWriter::Style::compact) {
  TextWriter writer(style);
  Codec<T>::write(writer, value);
  return writer.take();
}

template <class T>
boost::json::value to_value(const T& value) {
  ValueWriter writer;
  Codec<T>::write(writer, value);
  return writer.take();
}

// Parses any JSON text with the same rules and messages as the record
// readers (nesting limit, line and column in errors).
std::expected<boost::json::value, std::string> parse(std::string_view text);

}  // namespace zazava::json
