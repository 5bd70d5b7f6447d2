#include "common/json/text_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "common/json/error_text.h"

namespace zazava::json {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

template <class Out>
void append_utf8(Out& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence at `s`, or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  auto cont = [&](std::size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
  };
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
    if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (b0 == 0xF0 && b1 < 0x90) return 0;
    if (b0 == 0xF4 && b1 > 0x8F) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

bool TextSource::fail_at(std::string message, std::size_t consumed) {
  if (failed_) return false;
  consumed = std::min(consumed, text_.size());
  const std::string_view before = text_.substr(0, consumed);
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const auto last_newline = before.rfind('\n');
  const auto column =
      last_newline == std::string_view::npos ? consumed : consumed - last_newline - 1;
  failed_ = true;
  error_ = fmt::format("{} at line {} column {}", message, line, column);
  return false;
}

bool TextSource::fail(std::string message) {
  return fail_here(std::move(message));
}

bool TextSource::skip_white_space_and_peek(char& c) {
  if (failed_) return false;
  while (pos_ < text_.size() && is_white_space(text_[pos_]))
    ++pos_;
  if (colon_pending_) {
    // The colon after a member name is taken when the member's value is
    // read, so that a refused name (repeated, unknown) fails right after it.
    colon_pending_ = false;
    if (pos_ >= text_.size()) return fail_here(std::string(kEofObject));
    if (text_[pos_] != ':') return fail_peeked("expected `:`");
    ++pos_;
    while (pos_ < text_.size() && is_white_space(text_[pos_]))
      ++pos_;
  }
  if (pos_ >= text_.size()) return false;
  c = text_[pos_];
  return true;
}

bool TextSource::peek_kind(Kind& kind) {
  char c = 0;
  if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofValue));
  switch (c) {
    case 'n':
      kind = Kind::null;
      return true;
    case 't':
    case 'f':
      kind = Kind::boolean;
      return true;
    case '"':
      kind = Kind::string;
      return true;
    case '[':
      kind = Kind::array;
      return true;
    case '{':
      kind = Kind::object;
      return true;
    default:
      if (c == '-' || is_digit(c)) {
        kind = Kind::number;
        return true;
      }
      return fail_peeked("expected value");
  }
}

bool TextSource::expect_literal(std::string_view literal) {
  for (char expected : literal) {
    if (pos_ >= text_.size()) return fail_here(std::string(kEofValue));
    if (text_[pos_] != expected) return fail_peeked("expected ident");
    ++pos_;
  }
  return true;
}

bool TextSource::read_null() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::null) return fail_invalid_type("unit");
  return expect_literal("null");
}

bool TextSource::read_bool(bool& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::boolean) return fail_invalid_type("a boolean");
  out = text_[pos_] == 't';
  return expect_literal(out ? "true" : "false");
}

bool TextSource::read_number(Number& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::number) return fail_invalid_type("a number");
  return parse_number(out);
}

bool TextSource::parse_number(Number& out) {
  const std::size_t start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ >= text_.size()) return fail_here(std::string(kEofValue));
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) return fail_peeked("invalid number");
  } else if (is_digit(text_[pos_])) {
    while (pos_ < text_.size() && is_digit(text_[pos_]))
      ++pos_;
  } else {
    return fail_peeked("invalid number");
  }
  bool integer = true;
  if (pos_ < text_.size() && text_[pos_] == '.') {
    integer = false;
    ++pos_;
    if (pos_ >= text_.size()) return fail_here(std::string(kEofValue));
    if (!is_digit(text_[pos_])) return fail_peeked("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_]))
      ++pos_;
  }
  bool negative_exponent = false;
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integer = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      negative_exponent = text_[pos_] == '-';
      ++pos_;
    }
    if (pos_ >= text_.size()) return fail_here(std::string(kEofValue));
    if (!is_digit(text_[pos_])) return fail_peeked("invalid number");
    while (pos_ < text_.size() && is_digit(text_[pos_]))
      ++pos_;
  }
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  if (integer) {
    if (!negative) {
      std::uint64_t value = 0;
      auto [ptr, ec] = std::from_chars(first, last, value);
      if (ec == std::errc() && ptr == last) {
        out = Number::from_unsigned(value);
        return true;
      }
    } else {
      std::int64_t value = 0;
      auto [ptr, ec] = std::from_chars(first, last, value);
      if (ec == std::errc() && ptr == last) {
        out = Number::from_signed(value);
        return true;
      }
    }
    // Integers beyond 64 bits are read as floating point.
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    if (!negative_exponent) return fail_here("number out of range");
    value = negative ? -0.0 : 0.0;  // underflow rounds to zero
  } else if (ec != std::errc() || ptr != last) {
    return fail_here("invalid number");
  }
  if (!std::isfinite(value)) return fail_here("number out of range");
  out = Number::from_double(value);
  return true;
}

bool TextSource::read_string(std::string& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::string) return fail_invalid_type("a string");
  return parse_string(out);
}

bool TextSource::parse_hex4(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= text_.size()) return fail_here(std::string(kEofString));
    const char c = text_[pos_++];
    out <<= 4;
    if (c >= '0' && c <= '9') {
      out |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      out |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      out |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return fail_here("invalid escape");
    }
  }
  return true;
}

bool TextSource::parse_string(std::string& out) {
  return parse_string_as(out);
}

bool TextSource::parse_string(boost::json::string& out) {
  return parse_string_as(out);
}

std::size_t TextSource::raw_string_length() const {
  const std::size_t start = pos_ + 1;
  for (std::size_t at = start; at < text_.size();) {
    const auto* quote =
        static_cast<const char*>(std::memchr(text_.data() + at, '"', text_.size() - at));
    if (quote == nullptr) break;
    const auto found = static_cast<std::size_t>(quote - text_.data());
    // An odd run of backslashes before it escapes the quote.
    std::size_t slashes = 0;
    while (found - slashes > start && text_[found - slashes - 1] == '\\')
      ++slashes;
    if (slashes % 2 == 0) return found - start;
    at = found + 1;
  }
  return text_.size() - start;
}

template <class Out>
bool TextSource::parse_string_as(Out& out) {
  out.clear();
  // Escapes never decode to more bytes than they take: the raw length is
  // enough room, and a long text (a tool's output) is not grown by doubling.
  out.reserve(raw_string_length());
  ++pos_;  // opening quote
  while (true) {
    // Copy the plain run up to the next quote, backslash or control byte.
    std::size_t run = pos_;
    while (run < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        ++run;
        continue;
      }
      const std::size_t length = utf8_sequence_length(text_.substr(run));
      if (length == 0) {
        pos_ = run + 1;
        return fail_here("invalid unicode code point");
      }
      run += length;
    }
    out.append(text_.substr(pos_, run - pos_));
    pos_ = run;
    if (pos_ >= text_.size()) return fail_here(std::string(kEofString));
    const char c = text_[pos_++];
    if (c == '"') return true;
    if (c != '\\') return fail_here(std::string(kControlCharacter));
    if (pos_ >= text_.size()) return fail_here(std::string(kEofString));
    const char escape = text_[pos_++];
    switch (escape) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t unit = 0;
        if (!parse_hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_here("invalid unicode code point");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            if (pos_ >= text_.size()) return fail_here(std::string(kEofString));
            return fail_here("lone leading surrogate in hex escape");
          }
          pos_ += 2;
          std::uint32_t low = 0;
          if (!parse_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF)
            return fail_here("lone leading surrogate in hex escape");
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, unit);
        break;
      }
      default:
        return fail_here("invalid escape");
    }
  }
}

bool TextSource::skip_string() {
  std::string ignored;
  return parse_string(ignored);
}

bool TextSource::enter() {
  if (depth_ >= kMaxDepth) {
    ++pos_;
    return fail_here("recursion limit exceeded");
  }
  ++depth_;
  ++pos_;
  open_ += '0';
  return true;
}

bool TextSource::begin_array() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::array) return fail_invalid_type("a sequence");
  return enter();
}

bool TextSource::begin_object() {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  if (kind != Kind::object) return fail_invalid_type("a map");
  return enter();
}

bool TextSource::next_element(bool& more) {
  char c = 0;
  if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofList));
  if (open_.back() == '0') {
    if (c == ']') {
      ++pos_;
      open_.pop_back();
      --depth_;
      more = false;
      return true;
    }
    open_.back() = '1';
    more = true;
    return true;
  }
  if (c == ']') {
    ++pos_;
    open_.pop_back();
    --depth_;
    more = false;
    return true;
  }
  if (c != ',') return fail_peeked("expected `,` or `]`");
  ++pos_;
  if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofValue));
  if (c == ']') return fail_peeked("trailing comma");
  more = true;
  return true;
}

bool TextSource::next_key(std::string& key, bool& more) {
  char c = 0;
  if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofObject));
  if (open_.back() == '0') {
    if (c == '}') {
      ++pos_;
      open_.pop_back();
      --depth_;
      more = false;
      return true;
    }
    open_.back() = '1';
  } else if (c == '}') {
    ++pos_;
    open_.pop_back();
    --depth_;
    more = false;
    return true;
  } else if (c != ',') {
    return fail_peeked("expected `,` or `}`");
  } else {
    ++pos_;
    if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofValue));
    if (c == '}') return fail_peeked("trailing comma");
  }
  if (c != '"') return fail_peeked("key must be a string");
  if (!parse_string(key)) return false;
  colon_pending_ = true;
  more = true;
  return true;
}

bool TextSource::read_enum_map_key(std::string& key) {
  bool more = false;
  if (!begin_object() || !next_key(key, more)) return false;
  if (!more) return fail_here("expected value");
  return true;
}

bool TextSource::end_enum_map() {
  char c = 0;
  if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofObject));
  if (c != '}') return fail_here("expected value");
  std::string ignored;
  bool more = false;
  return next_key(ignored, more);
}

bool TextSource::skip_value() {
  // Iterative, so that ignored values may nest at any depth without the
  // recursion limit that applies to values we read.
  std::vector<char> stack;
  bool want_value = true;
  char c = 0;
  auto read_key_and_colon = [&]() -> bool {
    if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofObject));
    if (c != '"') return fail_peeked("key must be a string");
    if (!skip_string()) return false;
    if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofObject));
    if (c != ':') return fail_peeked("expected `:`");
    ++pos_;
    return true;
  };
  while (true) {
    if (want_value) {
      if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofValue));
      switch (c) {
        case '{':
          ++pos_;
          if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofObject));
          if (c == '}') {
            ++pos_;
            break;
          }
          stack.push_back('{');
          if (!read_key_and_colon()) return false;
          continue;
        case '[':
          ++pos_;
          if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofList));
          if (c == ']') {
            ++pos_;
            break;
          }
          stack.push_back('[');
          continue;
        case '"':
          if (!skip_string()) return false;
          break;
        case 'n':
          if (!expect_literal("null")) return false;
          break;
        case 't':
          if (!expect_literal("true")) return false;
          break;
        case 'f':
          if (!expect_literal("false")) return false;
          break;
        default: {
          if (c != '-' && !is_digit(c)) return fail_peeked("expected value");
          Number ignored;
          if (!parse_number(ignored)) return false;
          break;
        }
      }
      want_value = false;
    }
    if (stack.empty()) return true;
    const char open = stack.back();
    const char close = open == '[' ? ']' : '}';
    if (!skip_white_space_and_peek(c)) {
      return fail_here(std::string(open == '[' ? kEofList : kEofObject));
    }
    if (c == close) {
      ++pos_;
      stack.pop_back();
      continue;
    }
    if (c != ',') return fail_peeked(open == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
    ++pos_;
    if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofValue));
    if (c == close) return fail_peeked("trailing comma");
    if (open == '{' && !read_key_and_colon()) return false;
    want_value = true;
  }
}

bool TextSource::read_any(boost::json::value& out) {
  return read_any_at_depth(out);
}

bool TextSource::read_any_at_depth(boost::json::value& out) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  switch (kind) {
    case Kind::null:
      out = nullptr;
      return expect_literal("null");
    case Kind::boolean: {
      bool value = false;
      if (!read_bool(value)) return false;
      out = value;
      return true;
    }
    case Kind::number: {
      Number number;
      if (!parse_number(number)) return false;
      switch (number.kind) {
        case Number::Kind::unsigned_integer:
          if (number.u <= static_cast<std::uint64_t>(INT64_MAX)) {
            out = static_cast<std::int64_t>(number.u);
          } else {
            out = number.u;
          }
          break;
        case Number::Kind::negative_integer:
          out = number.i;
          break;
        case Number::Kind::floating:
          out = number.f;
          break;
      }
      return true;
    }
    case Kind::string: {
      boost::json::string value;
      if (!parse_string(value)) return false;
      out = std::move(value);
      return true;
    }
    case Kind::array: {
      if (!enter()) return false;
      boost::json::array array;
      bool more = false;
      while (true) {
        if (!next_element(more)) return false;
        if (!more) break;
        boost::json::value element;
        if (!read_any_at_depth(element)) return false;
        array.push_back(std::move(element));
      }
      out = std::move(array);
      return true;
    }
    case Kind::object: {
      if (!enter()) return false;
      boost::json::object object;
      std::string key;
      bool more = false;
      while (true) {
        if (!next_key(key, more)) return false;
        if (!more) break;
        boost::json::value member;
        if (!read_any_at_depth(member)) return false;
        // A repeated name keeps its last value.
        object.insert_or_assign(key, std::move(member));
      }
      out = std::move(object);
      return true;
    }
  }
  return false;
}

bool TextSource::fail_extra_elements(std::size_t /*read*/) {
  return fail_peeked("trailing characters");
}

bool TextSource::finish() {
  if (failed_) return false;
  char c = 0;
  if (skip_white_space_and_peek(c)) return fail_peeked("trailing characters");
  return true;
}

bool TextSource::fail_invalid_type(std::string_view expected) {
  Kind kind{};
  if (!peek_kind(kind)) return false;
  std::string unexpected;
  switch (kind) {
    case Kind::null:
      if (!expect_literal("null")) return false;
      unexpected = std::string(kDescribeNull);
      break;
    case Kind::boolean: {
      const bool value = text_[pos_] == 't';
      if (!expect_literal(value ? "true" : "false")) return false;
      unexpected = describe_bool(value);
      break;
    }
    case Kind::number: {
      Number number;
      if (!parse_number(number)) return false;
      unexpected = number.describe();
      break;
    }
    case Kind::string: {
      std::string value;
      if (!parse_string(value)) return false;
      unexpected = describe_string(value);
      break;
    }
    case Kind::array:
      unexpected = std::string(kDescribeSequence);
      break;
    case Kind::object:
      unexpected = std::string(kDescribeMap);
      break;
  }
  return fail_here(invalid_type(unexpected, expected));
}

bool TextSource::fail_not_a_variant(std::string_view /*enum_name*/) {
  char c = 0;
  if (!skip_white_space_and_peek(c)) return fail_here(std::string(kEofValue));
  return fail_peeked("expected value");
}

}  // namespace zazava::json
