#pragma once

// A JSON value read once and kept exactly as it was given, so that several
// typed readers can try it one after another (untagged unions) or read it
// once its shape is known (unions tagged by a member). Unlike a
// boost::json::value it keeps object members in their order and keeps a
// repeated name twice, so the readers still see duplicates.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/codec.h"
#include "common/json/kind.h"
#include "common/json/number.h"

namespace zazava::json {

struct BufferedMember;

struct BufferedValue {
  Kind kind = Kind::null;
  bool boolean = false;
  Number number;
  std::string string;
  std::vector<BufferedValue> elements;  // Kind::array
  std::vector<BufferedMember> members;  // Kind::object, in the order given
};

struct BufferedMember {
  std::string name;
  BufferedValue value;
};

// Reads records from a BufferedValue. Same steps as ValueSource, with the
// differences of a buffered value: members are visited in the order they were
// given and a repeated name is seen twice; a positional record given too many
// elements fails with "invalid length N, expected K elements in sequence";
// the tag of a tagged union may also be the variant's index.
class BufferedSource {
 public:
  static constexpr bool accepts_variant_index = true;

  explicit BufferedSource(const BufferedValue& root) : current_(&root) {}

  bool peek_kind(Kind& kind);
  bool read_null();
  bool read_bool(bool& out);
  bool read_number(Number& out);
  bool read_string(std::string& out);
  bool read_any(boost::json::value& out);
  bool skip_value();

  bool begin_array();
  bool next_element(bool& more);
  bool begin_object();
  bool next_key(std::string& key, bool& more);

  // An enum in the form {"name": null}: the single member's name; the caller
  // reads its value and then calls end_enum_map().
  bool read_enum_map_key(std::string& key);
  bool end_enum_map();

  bool fail_extra_elements(std::size_t read);
  bool finish() { return !failed_; }

  bool fail(std::string message);
  bool fail_invalid_type(std::string_view expected);
  bool fail_not_a_variant(std::string_view enum_name);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    const BufferedValue* container = nullptr;
    std::size_t next = 0;
  };
  std::string describe(const BufferedValue& value) const;

  // The value the next read takes; null when it was taken already.
  const BufferedValue* current_;
  std::vector<Frame> frames_;
  bool failed_ = false;
  std::string error_;
};

// The value as a boost::json::value (a repeated member keeps its last value).
boost::json::value to_boost_value(const BufferedValue& value);

// Buffers whatever value a source holds next. Syntax errors and the nesting
// limit of the source apply as for any other read.
template <>
struct Codec<BufferedValue> {
  template <class Source>
  static bool read(Source& source, BufferedValue& out) {
    if (!source.peek_kind(out.kind)) return false;
    switch (out.kind) {
      case Kind::null:
        return source.read_null();
      case Kind::boolean:
        return source.read_bool(out.boolean);
      case Kind::number:
        return source.read_number(out.number);
      case Kind::string:
        return source.read_string(out.string);
      case Kind::array: {
        if (!source.begin_array()) return false;
        while (true) {
          bool more = false;
          if (!source.next_element(more)) return false;
          if (!more) return true;
          out.elements.emplace_back();
          if (!read(source, out.elements.back())) return false;
        }
      }
      case Kind::object: {
        if (!source.begin_object()) return false;
        while (true) {
          bool more = false;
          std::string key;
          if (!source.next_key(key, more)) return false;
          if (!more) return true;
          out.members.push_back(BufferedMember{std::move(key), {}});
          if (!read(source, out.members.back().value)) return false;
        }
      }
    }
    return false;
  }

  template <class Writer>
  static void write(Writer& writer, const BufferedValue& value) {
    switch (value.kind) {
      case Kind::null:
        writer.null();
        return;
      case Kind::boolean:
        writer.boolean(value.boolean);
        return;
      case Kind::number:
        write_number(writer, value.number);
        return;
      case Kind::string:
        writer.string(value.string);
        return;
      case Kind::array:
        writer.begin_array();
        for (const auto& element : value.elements)
          write(writer, element);
        writer.end_array();
        return;
      case Kind::object:
        writer.begin_object();
        for (const auto& member : value.members) {
          writer.key(member.name);
          write(writer, member.value);
        }
        writer.end_object();
        return;
    }
  }

 private:
  template <class Writer>
  static void write_number(Writer& writer, const Number& number) {
    switch (number.kind) {
      case Number::Kind::unsigned_integer:
        writer.unsigned_integer(number.u);
        return;
      case Number::Kind::negative_integer:
        writer.integer(number.i);
        return;
      case Number::Kind::floating:
        writer.number(number.f);
        return;
    }
  }
};

}  // namespace zazava::json
