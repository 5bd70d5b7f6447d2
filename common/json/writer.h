#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

namespace zazava::json {

// Writes JSON text. Compact by default (no white space between tokens);
// pretty mode indents by two spaces and puts ": " after names. Strings keep
// non-ASCII text as UTF-8 and escape only what JSON requires.
class TextWriter {
 public:
  enum class Style { compact, pretty };
  explicit TextWriter(Style style = Style::compact) : style_(style) {}

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  // Non-finite numbers are written as null.
  void number(double value);
  void string(std::string_view value);
  void any(const boost::json::value& value);
  // A value that is JSON text already (the caller vouches for it), as is.
  void raw(std::string_view json_text);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  std::string take() { return std::move(out_); }
  const std::string& text() const { return out_; }

 private:
  void before_value();
  void close(char bracket);
  void newline_and_indent();

  Style style_;
  std::string out_;
  bool need_comma_ = false;
  bool after_key_ = false;
  // One entry per open container: whether it holds anything yet.
  std::vector<bool> non_empty_;
};

// Builds a boost::json::value with the same calls as TextWriter.
class ValueWriter {
 public:
  void null() { put(nullptr); }
  void boolean(bool value) { put(value); }
  void integer(std::int64_t value) { put(value); }
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void string(std::string_view value) { put(boost::json::string(value)); }
  void any(const boost::json::value& value) { put(value); }

  void begin_object();
  void key(std::string_view name) { pending_key_.assign(name); }
  void end_object() { stack_.pop_back(); }
  void begin_array();
  void end_array() { stack_.pop_back(); }

  boost::json::value take() { return std::move(root_); }

 private:
  boost::json::value* put(boost::json::value value);

  boost::json::value root_;
  std::vector<boost::json::value*> stack_;
  std::string pending_key_;
};

}  // namespace zazava::json
