#pragma once

// Codec<T>: how one C++ type is read from a JSON source and written to a JSON
// writer. Built in: bool, integers, floating point, std::string, optional,
// vector, string-keyed maps, boost::json values, enums with EnumTraits, and
// records with RecordTraits (record.h). Specialise Codec for a type that
// needs its own form, or pass a codec to field<Codec>(...) for one member.
//
// Every read(source, out) takes a default-constructed `out` and returns false
// after recording the failure in the source; write(writer, value) cannot fail.

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/error_text.h"
#include "common/json/kind.h"
#include "common/json/number.h"

namespace zazava::json {

template <class T, class Enable = void>
struct Codec;

// --- enums -------------------------------------------------------------------

// Specialise for an enum written as a string:
//   template <> struct EnumTraits<AccessMode> {
//     static constexpr std::array names{std::pair{AccessMode::read_only,
//     std::string_view("read-only")}, ...};
//   };
// Optionally `static constexpr AccessMode fallback = ...;` reads unknown
// names as that value instead of failing.
template <class E>
struct EnumTraits;

template <class E>
concept HasEnumTraits = std::is_enum_v<E> && requires {
  EnumTraits<E>::names;
};

template <class E>
concept HasEnumFallback = requires {
  EnumTraits<E>::fallback;
};

template <HasEnumTraits E>
constexpr std::string_view enum_name(E value) {
  for (const auto& [candidate, name] : EnumTraits<E>::names) {
    if (candidate == value) return name;
  }
  return {};
}

template <HasEnumTraits E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (const auto& [candidate, candidate_name] : EnumTraits<E>::names) {
    if (candidate_name == name) return candidate;
  }
  return std::nullopt;
}

// Read from the variant's name as a string, or from an object whose single
// member is named after the variant and holds null ({"name": null}).
template <HasEnumTraits E>
struct Codec<E> {
  template <class Source>
  static bool read(Source& source, E& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    std::string name;
    if (kind == Kind::object) {
      return source.read_enum_map_key(name) && from_name(source, name, out) && source.read_null() &&
             source.end_enum_map();
    }
    if (kind != Kind::string) return source.fail_not_a_variant("enum");
    return source.read_string(name) && from_name(source, name, out);
  }
  template <class Writer>
  static void write(Writer& writer, E value) {
    writer.string(enum_name(value));
  }

 private:
  template <class Source>
  static bool from_name(Source& source, const std::string& name, E& out) {
    if (auto value = enum_from_name<E>(name)) {
      out = *value;
      return true;
    }
    if constexpr (HasEnumFallback<E>) {
      out = EnumTraits<E>::fallback;
      return true;
    } else {
      constexpr auto count = EnumTraits<E>::names.size();
      std::array<std::string_view, count> names{};
      for (std::size_t i = 0; i < count; ++i)
        names[i] = EnumTraits<E>::names[i].second;
      return source.fail(unknown_variant(name, names));
    }
  }
};

// --- scalars -----------------------------------------------------------------

template <>
struct Codec<bool> {
  template <class Source>
  static bool read(Source& source, bool& out) {
    return source.read_bool(out);
  }
  template <class Writer>
  static void write(Writer& writer, bool value) {
    writer.boolean(value);
  }
};

template <class I>
constexpr std::string_view integer_type_name() {
  if constexpr (std::is_signed_v<I>) {
    switch (sizeof(I)) {
      case 1:
        return "i8";
      case 2:
        return "i16";
      case 4:
        return "i32";
      default:
        return "i64";
    }
  } else {
    switch (sizeof(I)) {
      case 1:
        return "u8";
      case 2:
        return "u16";
      case 4:
        return "u32";
      default:
        return "u64";
    }
  }
}

template <class I>
requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>) struct Codec<I> {
  static constexpr std::string_view kName = integer_type_name<I>();

  template <class Source>
  static bool read(Source& source, I& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind != Kind::number) return source.fail_invalid_type(kName);
    Number number;
    if (!source.read_number(number)) return false;
    switch (number.kind) {
      case Number::Kind::unsigned_integer:
        if (number.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
          return source.fail(invalid_value(number.describe(), kName));
        }
        out = static_cast<I>(number.u);
        return true;
      case Number::Kind::negative_integer:
        if constexpr (std::is_signed_v<I>) {
          if (number.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
            out = static_cast<I>(number.i);
            return true;
          }
        }
        return source.fail(invalid_value(number.describe(), kName));
      case Number::Kind::floating:
        break;
    }
    return source.fail(invalid_type(number.describe(), kName));
  }
  template <class Writer>
  static void write(Writer& writer, I value) {
    if constexpr (std::is_signed_v<I>) {
      writer.integer(static_cast<std::int64_t>(value));
    } else {
      writer.unsigned_integer(static_cast<std::uint64_t>(value));
    }
  }
};

template <std::floating_point F>
struct Codec<F> {
  static constexpr std::string_view kName = sizeof(F) == 4 ? "f32" : "f64";
  template <class Source>
  static bool read(Source& source, F& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind != Kind::number) return source.fail_invalid_type(kName);
    Number number;
    if (!source.read_number(number)) return false;
    out = static_cast<F>(number.as_double());
    return true;
  }
  template <class Writer>
  static void write(Writer& writer, F value) {
    writer.number(static_cast<double>(value));
  }
};

template <>
struct Codec<std::string> {
  template <class Source>
  static bool read(Source& source, std::string& out) {
    return source.read_string(out);
  }
  template <class Writer>
  static void write(Writer& writer, const std::string& value) {
    writer.string(value);
  }
};

// Any JSON value, kept as it is.
template <>
struct Codec<boost::json::value> {
  template <class Source>
  static bool read(Source& source, boost::json::value& out) {
    return source.read_any(out);
  }
  template <class Writer>
  static void write(Writer& writer, const boost::json::value& value) {
    writer.any(value);
  }
};

template <>
struct Codec<boost::json::object> {
  template <class Source>
  static bool read(Source& source, boost::json::object& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind != Kind::object) return source.fail_invalid_type("a map");
    boost::json::value value;
    if (!source.read_any(value)) return false;
    out = std::move(value.get_object());
    return true;
  }
  template <class Writer>
  static void write(Writer& writer, const boost::json::object& value) {
    writer.any(boost::json::value(value));
  }
};

// --- containers --------------------------------------------------------------

// Null reads as absent; an absent value is written as null.
template <class T>
struct Codec<std::optional<T>> {
  template <class Source>
  static bool read(Source& source, std::optional<T>& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind == Kind::null) {
      out.reset();
      return source.read_null();
    }
    out.emplace();
    return Codec<T>::read(source, *out);
  }
  template <class Writer>
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

// Arrays read into and written from any container of T; `Add` puts one
// element into the container.
template <class T, class Container, class Add>
struct ArrayCodec {
  template <class Source>
  static bool read(Source& source, Container& out) {
    if (!source.begin_array()) return false;
    while (true) {
      bool more = false;
      if (!source.next_element(more)) return false;
      if (!more) return true;
      T element{};
      if (!Codec<T>::read(source, element)) return false;
      Add{}(out, std::move(element));
    }
  }
  template <class Writer>
  static void write(Writer& writer, const Container& value) {
    writer.begin_array();
    for (const auto& element : value)
      Codec<T>::write(writer, element);
    writer.end_array();
  }
};

struct PushBack {
  template <class Container, class Element>
  void operator()(Container& out, Element&& element) const {
    out.push_back(std::forward<Element>(element));
  }
};

struct Insert {
  template <class Container, class Element>
  void operator()(Container& out, Element&& element) const {
    out.insert(std::forward<Element>(element));
  }
};

template <class T>
struct Codec<std::vector<T>> : ArrayCodec<T, std::vector<T>, PushBack> {};

// An array whose repeated elements collapse; written in the set's order.
template <class T, class Compare, class Alloc>
struct Codec<std::set<T, Compare, Alloc>> : ArrayCodec<T, std::set<T, Compare, Alloc>, Insert> {};

// A repeated name keeps its last value; written in key order.
template <class T, class Compare, class Alloc>
struct Codec<std::map<std::string, T, Compare, Alloc>> {
  using Map = std::map<std::string, T, Compare, Alloc>;
  template <class Source>
  static bool read(Source& source, Map& out) {
    if (!source.begin_object()) return false;
    std::string key;
    while (true) {
      bool more = false;
      if (!source.next_key(key, more)) return false;
      if (!more) return true;
      T value{};
      if (!Codec<T>::read(source, value)) return false;
      out.insert_or_assign(key, std::move(value));
    }
  }
  template <class Writer>
  static void write(Writer& writer, const Map& value) {
    writer.begin_object();
    for (const auto& [key, element] : value) {
      writer.key(key);
      Codec<T>::write(writer, element);
    }
    writer.end_object();
  }
};

// --- field-level codecs --------------------------------------------------------

// Reads null as the type's default value (for members that older writers
// stored as null); writes as the type's own codec does.
template <class T>
struct NullAsDefault {
  template <class Source>
  static bool read(Source& source, T& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind == Kind::null) {
      out = T{};
      return source.read_null();
    }
    return Codec<T>::read(source, out);
  }
  template <class Writer>
  static void write(Writer& writer, const T& value) {
    Codec<T>::write(writer, value);
  }
};

}  // namespace zazava::json
