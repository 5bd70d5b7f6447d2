#include "common/url/whatwg_url.h"

#include <algorithm>
#include <array>
#include <memory>

#include <unicode/uidna.h>

#include "common/text/unicode_text.h"

namespace zazava::url {
namespace {

constexpr std::string_view kRelativeWithoutBase = "relative URL without a base";
constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kInvalidPort = "invalid port number";
constexpr std::string_view kInvalidIdna = "invalid international domain name";
constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";

// The input as the parser walks it; EOF is kEof.
constexpr int kEof = -1;

bool is_ascii_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hex_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// --- percent-encode sets (bytes; every byte above 0x7E is in each set) -----

bool in_c0_control_set(unsigned char c) {
  return c < 0x20 || c > 0x7E;
}
bool in_fragment_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(unsigned char c) {
  return in_query_set(c) || c == '\'';
}
bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

void append_encoded(std::string& out, unsigned char c, bool (*in_set)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (in_set(c)) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  } else {
    out += static_cast<char>(c);
  }
}

std::string encode_all(std::string_view text, bool (*in_set)(unsigned char)) {
  std::string out;
  for (char c : text)
    append_encoded(out, static_cast<unsigned char>(c), in_set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) &&
        is_ascii_hex_digit(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// --- hosts -------------------------------------------------------------------

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// A number of an IPv4 host in decimal, octal (leading 0) or hex (0x); values
// past 32 bits saturate, which is enough to refuse them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit = -1;
    if (radix == 16 && is_ascii_hex_digit(c)) digit = hex_value(c);
    if (radix == 10 && is_ascii_digit(c)) digit = c - '0';
    if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
    if (digit < 0) return std::nullopt;
    value = std::min<std::uint64_t>(value * static_cast<std::uint64_t>(radix) + digit, 1ull << 40);
  }
  return value;
}

std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::string, std::string> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(std::string(kInvalidIpv4));
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected(std::string(kInvalidIpv4));
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected(std::string(kInvalidIpv4));
  }
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::unexpected(std::string(kInvalidIpv4));
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

std::expected<std::string, std::string> parse_ipv6(std::string_view input) {
  const auto fail = [] { return std::unexpected(std::string(kInvalidIpv6)); };
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t pos = 0;
  const auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : kEof;
  };
  if (at(pos) == ':') {
    if (at(pos + 1) != ':') return fail();
    pos += 2;
    compress = ++piece;
  }
  while (at(pos) != kEof) {
    if (piece == 8) return fail();
    if (at(pos) == ':') {
      if (compress) return fail();
      ++pos;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex_digit(at(pos))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(pos)));
      ++pos;
      ++length;
    }
    if (at(pos) == '.') {
      if (length == 0) return fail();
      pos -= length;
      if (piece > 6) return fail();
      int numbers_seen = 0;
      while (at(pos) != kEof) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pos) != '.' || numbers_seen >= 4) return fail();
          ++pos;
        }
        if (!is_ascii_digit(at(pos))) return fail();
        while (is_ascii_digit(at(pos))) {
          const unsigned number = static_cast<unsigned>(at(pos) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return fail();
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return fail();
          ++pos;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail();
      break;
    }
    if (at(pos) == ':') {
      ++pos;
      if (at(pos) == kEof) return fail();
    } else if (at(pos) != kEof) {
      return fail();
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail();
  }

  // Serialise, compressing the first longest run of two or more zeros.
  std::optional<std::size_t> run_start;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best_length) {
      best_length = j - i;
      run_start = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (run_start == i) {
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string hex;
    std::uint16_t v = address[i];
    do {
      hex.insert(hex.begin(), kHex[v & 0xF]);
      v = static_cast<std::uint16_t>(v >> 4);
    } while (v != 0);
    out += hex;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

bool has_ace_label(std::string_view domain) {
  for (const auto label : split_on_dots(domain)) {
    if (label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
        label[2] == '-' && label[3] == '-') {
      return true;
    }
  }
  return false;
}

// UTS #46 ToASCII as the URL Standard runs it: no hyphen checks, no DNS length
// checks, no STD3 rules, non-transitional, with bidi and joiner checks.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
  const bool ascii = std::all_of(domain.begin(), domain.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string result;
  if (ascii && !has_ace_label(domain)) {
    result = text::to_ascii_lower(domain);
  } else {
    UErrorCode status = U_ZERO_ERROR;
    struct Closer {
      void operator()(UIDNA* idna) const { uidna_close(idna); }
    };
    static const std::unique_ptr<UIDNA, Closer> idna(uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
    if (!idna) return std::unexpected(std::string(kInvalidIdna));
    std::string out(std::max<std::size_t>(domain.size() * 4 + 16, 64), '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    auto length =
        uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<std::int32_t>(domain.size()),
                               out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      info = UIDNA_INFO_INITIALIZER;
      status = U_ZERO_ERROR;
      length = uidna_nameToASCII_UTF8(idna.get(), domain.data(),
                                      static_cast<std::int32_t>(domain.size()), out.data(),
                                      static_cast<std::int32_t>(out.size()), &info, &status);
    }
    constexpr std::uint32_t kIgnored =
        UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
        UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) {
      return std::unexpected(std::string(kInvalidIdna));
    }
    out.resize(static_cast<std::size_t>(length));
    result = std::move(out);
  }
  if (result.empty()) return std::unexpected(std::string(kInvalidIdna));
  return result;
}

std::expected<std::string, std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::unexpected(std::string(kInvalidIpv6));
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (is_opaque) {
    for (char c : input) {
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
        return std::unexpected(std::string(kInvalidDomainCharacter));
      }
    }
    return encode_all(input, in_c0_control_set);
  }
  const auto domain = text::to_valid_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  for (char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(std::string(kInvalidDomainCharacter));
    }
  }
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// --- the state machine ---------------------------------------------------------

bool is_single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && ascii_lower(s[2]) == 'e');
}

bool is_double_dot(std::string_view s) {
  const auto lower = text::to_ascii_lower(s);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

enum class State {
  scheme_start,
  scheme,
  special_authority_slashes,
  special_authority_ignore_slashes,
  path_or_authority,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

class Parser {
 public:
  explicit Parser(std::string input) : input_(std::move(input)) {}

  std::expected<WhatwgUrl, std::string> run();

 private:
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }
  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < size() ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                                : kEof;
  }
  std::string_view remaining() const {
    return pos_ + 1 < size() ? std::string_view(input_).substr(static_cast<std::size_t>(pos_ + 1))
                             : std::string_view();
  }
  bool special() const { return is_special_scheme(url_.scheme); }
  void shorten_path() {
    if (!url_.path.empty()) url_.path.pop_back();
  }
  std::expected<void, std::string> step(int c);

  std::string input_;
  // The pointer of the standard's state machine; steps may move it back by
  // one before the first code point.
  std::ptrdiff_t pos_ = 0;
  State state_ = State::scheme_start;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  WhatwgUrl url_;
};

std::expected<WhatwgUrl, std::string> Parser::run() {
  while (true) {
    if (auto stepped = step(at(pos_)); !stepped) return std::unexpected(stepped.error());
    if (pos_ >= size()) break;
    ++pos_;
  }
  return std::move(url_);
}

std::expected<void, std::string> Parser::step(int c) {
  const auto fail = [](std::string_view message) { return std::unexpected(std::string(message)); };
  switch (state_) {
    case State::scheme_start:
      if (is_ascii_alpha(c)) {
        buffer_ += ascii_lower(static_cast<char>(c));
        state_ = State::scheme;
        return {};
      }
      return fail(kRelativeWithoutBase);

    case State::scheme:
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_ += ascii_lower(static_cast<char>(c));
        return {};
      }
      if (c == ':') {
        url_.scheme = std::move(buffer_);
        buffer_.clear();
        if (url_.scheme == "file") {
          state_ = State::file;
        } else if (special()) {
          state_ = State::special_authority_slashes;
        } else if (remaining().starts_with('/')) {
          state_ = State::path_or_authority;
          ++pos_;
        } else {
          url_.opaque_path = "";
          state_ = State::opaque_path;
        }
        return {};
      }
      return fail(kRelativeWithoutBase);

    case State::special_authority_slashes:
      state_ = State::special_authority_ignore_slashes;
      if (c == '/' && remaining().starts_with('/')) {
        ++pos_;
      } else {
        --pos_;
      }
      return {};

    case State::special_authority_ignore_slashes:
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        --pos_;
      }
      return {};

    case State::path_or_authority:
      if (c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        --pos_;
      }
      return {};

    case State::authority:
      if (c == '@') {
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (char b : buffer_) {
          if (b == ':' && !password_token_seen_) {
            password_token_seen_ = true;
            continue;
          }
          append_encoded(password_token_seen_ ? url_.password : url_.username,
                         static_cast<unsigned char>(b), in_userinfo_set);
        }
        buffer_.clear();
        return {};
      }
      if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (at_sign_seen_ && buffer_.empty()) return fail(kEmptyHost);
        pos_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
        buffer_.clear();
        state_ = State::host;
        return {};
      }
      buffer_ += static_cast<char>(c);
      return {};

    case State::host:
      if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return fail(kEmptyHost);
        auto host = parse_host(buffer_, !special());
        if (!host) return fail(host.error());
        url_.host = std::move(*host);
        buffer_.clear();
        state_ = State::port;
        return {};
      }
      if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        --pos_;
        if (special() && buffer_.empty()) return fail(kEmptyHost);
        auto host = parse_host(buffer_, !special());
        if (!host) return fail(host.error());
        url_.host = std::move(*host);
        buffer_.clear();
        state_ = State::path_start;
        return {};
      }
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
      return {};

    case State::port:
      if (is_ascii_digit(c)) {
        buffer_ += static_cast<char>(c);
        return {};
      }
      if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (!buffer_.empty()) {
          std::uint64_t port = 0;
          for (char d : buffer_) {
            port = port * 10 + static_cast<std::uint64_t>(d - '0');
            if (port > 65535) return fail(kInvalidPort);
          }
          const auto value = static_cast<std::uint16_t>(port);
          if (default_port(url_.scheme) == value) {
            url_.port.reset();
          } else {
            url_.port = value;
          }
          buffer_.clear();
        }
        state_ = State::path_start;
        --pos_;
        return {};
      }
      return fail(kInvalidPort);

    case State::file:
      url_.host = "";
      if (c == '/' || c == '\\') {
        state_ = State::file_slash;
      } else {
        state_ = State::path;
        --pos_;
      }
      return {};

    case State::file_slash:
      if (c == '/' || c == '\\') {
        state_ = State::file_host;
      } else {
        state_ = State::path;
        --pos_;
      }
      return {};

    case State::file_host:
      if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        --pos_;
        if (buffer_.empty()) {
          url_.host = "";
        } else {
          auto host = parse_host(buffer_, false);
          if (!host) return fail(host.error());
          url_.host = *host == "localhost" ? "" : std::move(*host);
          buffer_.clear();
        }
        state_ = State::path_start;
        return {};
      }
      buffer_ += static_cast<char>(c);
      return {};

    case State::path_start:
      if (special()) {
        state_ = State::path;
        if (c != '/' && c != '\\') --pos_;
      } else if (c == '?') {
        url_.query = "";
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::fragment;
      } else if (c != kEof) {
        state_ = State::path;
        if (c != '/') --pos_;
      }
      return {};

    case State::path: {
      const bool slash = c == '/' || (special() && c == '\\');
      if (c == kEof || slash || c == '?' || c == '#') {
        if (is_double_dot(buffer_)) {
          shorten_path();
          if (!slash) url_.path.emplace_back();
        } else if (is_single_dot(buffer_)) {
          if (!slash) url_.path.emplace_back();
        } else {
          url_.path.push_back(std::move(buffer_));
        }
        buffer_.clear();
        if (c == '?') {
          url_.query = "";
          state_ = State::query;
        } else if (c == '#') {
          url_.fragment = "";
          state_ = State::fragment;
        }
        return {};
      }
      append_encoded(buffer_, static_cast<unsigned char>(c), in_path_set);
      return {};
    }

    case State::opaque_path:
      if (c == '?') {
        url_.query = "";
        state_ = State::query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::fragment;
      } else if (c != kEof) {
        append_encoded(*url_.opaque_path, static_cast<unsigned char>(c), in_c0_control_set);
      }
      return {};

    case State::query:
      if (c == kEof || c == '#') {
        *url_.query += encode_all(buffer_, special() ? in_special_query_set : in_query_set);
        buffer_.clear();
        if (c == '#') {
          url_.fragment = "";
          state_ = State::fragment;
        }
        return {};
      }
      buffer_ += static_cast<char>(c);
      return {};

    case State::fragment:
      if (c != kEof) append_encoded(*url_.fragment, static_cast<unsigned char>(c), in_fragment_set);
      return {};
  }
  return {};
}

// Leading and trailing C0 controls and spaces go, tabs and line breaks go
// everywhere, and ill-formed UTF-8 becomes U+FFFD (as a string from bytes in
// a browser would).
std::string prepare_input(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20)
    input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20)
    input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return text::to_valid_utf8(out);
}

}  // namespace

bool WhatwgUrl::is_special() const {
  return is_special_scheme(scheme);
}

std::string WhatwgUrl::pathname() const {
  if (opaque_path) return *opaque_path;
  std::string out;
  for (const auto& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string WhatwgUrl::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path.front().empty()) {
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::expected<WhatwgUrl, std::string> parse_whatwg_url(std::string_view input) {
  return Parser(prepare_input(input)).run();
}

}  // namespace zazava::url
