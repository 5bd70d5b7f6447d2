#include "common/text/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace zazava::text {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point starting at `offset`; advances `offset`. Ill-formed
// input yields a negative value so that callers can tell it from a character.
UChar32 next_code_point(std::string_view text, std::size_t& offset) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto position = static_cast<std::int32_t>(offset);
  UChar32 code_point = 0;
  U8_NEXT(bytes, position, length, code_point);
  offset = static_cast<std::size_t>(position);
  return code_point;
}

// Offset of the code point that ends at `end`, walking backwards.
UChar32 previous_code_point(std::string_view text, std::size_t& end) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto position = static_cast<std::int32_t>(end);
  UChar32 code_point = 0;
  U8_PREV(bytes, 0, position, code_point);
  end = static_cast<std::size_t>(position);
  return code_point;
}

bool is_white_space_code_point(UChar32 code_point) noexcept {
  return code_point >= 0 && u_hasBinaryProperty(code_point, UCHAR_WHITE_SPACE);
}

void append_utf8(std::string& out, UChar32 code_point) {
  std::uint8_t buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, code_point);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace

bool is_white_space(char32_t code_point) noexcept {
  return is_white_space_code_point(static_cast<UChar32>(code_point));
}

std::string_view trim_white_space(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space_code_point(next_code_point(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t previous = end;
    if (!is_white_space_code_point(previous_code_point(text, previous))) break;
    end = previous;
  }
  return text.substr(begin, end - begin);
}

std::size_t find_white_space(std::string_view text, std::size_t from) noexcept {
  std::size_t offset = from;
  while (offset < text.size()) {
    const std::size_t start = offset;
    if (is_white_space_code_point(next_code_point(text, offset))) return start;
  }
  return text.size();
}

std::string collapse_white_space(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::string out;
  out.reserve(trimmed.size());
  bool in_run = false;
  std::size_t offset = 0;
  while (offset < trimmed.size()) {
    const std::size_t start = offset;
    if (is_white_space_code_point(next_code_point(trimmed, offset))) {
      if (!in_run) out.push_back(' ');
      in_run = true;
      continue;
    }
    in_run = false;
    out.append(trimmed.substr(start, offset - start));
  }
  return out;
}

std::size_t count_code_points(std::string_view text) noexcept {
  std::size_t count = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    next_code_point(text, offset);
    ++count;
  }
  return count;
}

std::string_view first_code_points(std::string_view text, std::size_t count) noexcept {
  std::size_t offset = 0;
  while (count > 0 && offset < text.size()) {
    next_code_point(text, offset);
    --count;
  }
  return text.substr(0, offset);
}

std::string remove_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const UChar32 code_point = next_code_point(text, offset);
    if (!is_white_space_code_point(code_point)) out.append(text.substr(start, offset - start));
  }
  return out;
}

std::optional<std::string> trim_to_optional(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string to_unicode_lower(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    if (next_code_point(bytes, offset) < 0) return false;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const std::size_t start = offset;
    const UChar32 code_point = next_code_point(bytes, offset);
    if (code_point < 0) {
      append_utf8(out, kReplacementCharacter);
    } else {
      out.append(bytes.substr(start, offset - start));
    }
  }
  return out;
}

}  // namespace zazava::text
