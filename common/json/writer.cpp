#include "common/json/writer.h"

#include <charconv>
#include <cmath>

#include "common/json/error_text.h"

namespace zazava::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escaped(std::string& out, std::string_view value) {
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(value.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        break;
    }
  }
  out.append(value.data() + run_start, value.size() - run_start);
  out += '"';
}

template <class Integer>
void append_integer(std::string& out, Integer value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

}  // namespace

void TextWriter::newline_and_indent() {
  out_ += '\n';
  out_.append(non_empty_.size() * 2, ' ');
}

void TextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (need_comma_) out_ += ',';
  if (style_ == Style::pretty && !non_empty_.empty()) newline_and_indent();
  if (!non_empty_.empty()) non_empty_.back() = true;
}

void TextWriter::null() {
  before_value();
  out_ += "null";
  need_comma_ = true;
}

void TextWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  need_comma_ = true;
}

void TextWriter::integer(std::int64_t value) {
  before_value();
  append_integer(out_, value);
  need_comma_ = true;
}

void TextWriter::unsigned_integer(std::uint64_t value) {
  before_value();
  append_integer(out_, value);
  need_comma_ = true;
}

void TextWriter::number(double value) {
  before_value();
  out_ += format_double(value);
  need_comma_ = true;
}

void TextWriter::string(std::string_view value) {
  before_value();
  append_escaped(out_, value);
  need_comma_ = true;
}

void TextWriter::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
  need_comma_ = true;
}

void TextWriter::any(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      null();
      return;
    case boost::json::kind::bool_:
      boolean(value.get_bool());
      return;
    case boost::json::kind::int64:
      integer(value.get_int64());
      return;
    case boost::json::kind::uint64:
      unsigned_integer(value.get_uint64());
      return;
    case boost::json::kind::double_:
      number(value.get_double());
      return;
    case boost::json::kind::string:
      string(value.get_string());
      return;
    case boost::json::kind::array:
      begin_array();
      for (const auto& element : value.get_array())
        any(element);
      end_array();
      return;
    case boost::json::kind::object:
      begin_object();
      for (const auto& member : value.get_object()) {
        key(member.key());
        any(member.value());
      }
      end_object();
      return;
  }
}

void TextWriter::begin_object() {
  before_value();
  out_ += '{';
  non_empty_.push_back(false);
  need_comma_ = false;
}

void TextWriter::key(std::string_view name) {
  if (need_comma_) out_ += ',';
  if (style_ == Style::pretty) newline_and_indent();
  non_empty_.back() = true;
  append_escaped(out_, name);
  out_ += style_ == Style::pretty ? ": " : ":";
  need_comma_ = false;
  after_key_ = true;
}

void TextWriter::close(char bracket) {
  const bool had_content = non_empty_.back();
  non_empty_.pop_back();
  if (style_ == Style::pretty && had_content) newline_and_indent();
  out_ += bracket;
  need_comma_ = true;
}

void TextWriter::end_object() {
  close('}');
}

void TextWriter::begin_array() {
  before_value();
  out_ += '[';
  non_empty_.push_back(false);
  need_comma_ = false;
}

void TextWriter::end_array() {
  close(']');
}

boost::json::value* ValueWriter::put(boost::json::value value) {
  if (stack_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  boost::json::value& parent = *stack_.back();
  if (parent.is_array()) {
    auto& array = parent.get_array();
    array.push_back(std::move(value));
    return &array.back();
  }
  auto& object = parent.get_object();
  auto [it, inserted] = object.insert_or_assign(pending_key_, std::move(value));
  return &it->value();
}

void ValueWriter::unsigned_integer(std::uint64_t value) {
  if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
    put(static_cast<std::int64_t>(value));
  } else {
    put(value);
  }
}

void ValueWriter::number(double value) {
  if (std::isfinite(value)) {
    put(value);
  } else {
    put(nullptr);
  }
}

void ValueWriter::begin_object() {
  stack_.push_back(put(boost::json::object()));
}

void ValueWriter::begin_array() {
  stack_.push_back(put(boost::json::array()));
}

}  // namespace zazava::json
