#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "common/json/depth_limit.h"
#include "common/json/kind.h"
#include "common/json/number.h"

namespace zazava::json {

// Pull reader over JSON text, the source the record codecs read documents
// from. Every step returns false once it has failed; the first failure is
// kept in error() with the line and column at which it happened. The reader
// never reads past the first failure.
//
// Arrays and objects read through it nest at most kMaxDepth levels; a value
// that is skipped (an ignored member) may nest at any depth.
class TextSource {
 public:
  static constexpr int kMaxDepth = static_cast<int>(kMaxNestingDepth);
  // The tag of a tagged union must be a string here, never a variant index.
  static constexpr bool accepts_variant_index = false;

  explicit TextSource(std::string_view text) : text_(text) {}

  bool peek_kind(Kind& kind);
  bool read_null();
  bool read_bool(bool& out);
  bool read_number(Number& out);
  bool read_string(std::string& out);
  bool read_any(boost::json::value& out);
  bool skip_value();

  // Arrays: begin_array(), then next_element(more) before each element;
  // more == false once the closing bracket was consumed.
  bool begin_array();
  bool next_element(bool& more);
  // Objects: begin_object(), then next_key(key, more) before each member
  // value; more == false once the closing brace was consumed. The colon
  // after the name is checked by the read of the member's value, so a
  // failure about the name itself is reported just behind the name.
  bool begin_object();
  bool next_key(std::string& key, bool& more);
  // An enum in the form {"name": null}: the single member's name; the caller
  // reads its value and then calls end_enum_map().
  bool read_enum_map_key(std::string& key);
  bool end_enum_map();

  // A positional record found another element after its last field.
  bool fail_extra_elements(std::size_t read);
  // Only white space may follow the document.
  bool finish();

  // Failures. Each returns false so that callers can `return src.fail(...)`.
  bool fail(std::string message);
  // Consumes the next value to describe it: "invalid type: map, expected u32".
  bool fail_invalid_type(std::string_view expected);
  // The next value cannot start an enum variant.
  bool fail_not_a_variant(std::string_view enum_name);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  bool skip_white_space_and_peek(char& c);
  bool expect_literal(std::string_view literal);
  bool parse_number(Number& out);
  bool parse_string(std::string& out);
  bool parse_string(boost::json::string& out);
  template <class Out>
  bool parse_string_as(Out& out);
  // Bytes between the quote at pos_ and its closing quote (to the end of the
  // text when there is none).
  std::size_t raw_string_length() const;
  bool skip_string();
  bool parse_hex4(std::uint32_t& out);
  bool enter();
  bool read_any_at_depth(boost::json::value& out);
  bool fail_at(std::string message, std::size_t consumed);
  bool fail_here(std::string message) { return fail_at(std::move(message), pos_); }
  bool fail_peeked(std::string message) { return fail_at(std::move(message), pos_ + 1); }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // For each open container: whether a first element/member was read.
  std::string open_;  // one byte per level: '0' none read yet, '1' some read
  bool colon_pending_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace zazava::json
