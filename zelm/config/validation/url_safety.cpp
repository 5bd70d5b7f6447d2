#include "zelm/config/validation/url_safety.h"

#include "common/text/unicode_text.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/url/parse.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace zelm::config {

namespace {

namespace ip = boost::asio::ip;

bool in_v4(std::uint32_t address, std::uint32_t network, int prefix) {
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (address & mask) == (network & mask);
}

constexpr std::uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

bool is_private_v4(std::uint32_t a) {
  return a == 0 || in_v4(a, v4(10, 0, 0, 0), 8) || in_v4(a, v4(100, 64, 0, 0), 10) ||
         in_v4(a, v4(127, 0, 0, 0), 8) || in_v4(a, v4(169, 254, 0, 0), 16) ||
         in_v4(a, v4(172, 16, 0, 0), 12) || in_v4(a, v4(192, 0, 2, 0), 24) ||
         in_v4(a, v4(192, 168, 0, 0), 16) || in_v4(a, v4(198, 51, 100, 0), 24) ||
         in_v4(a, v4(203, 0, 113, 0), 24) || (a >> 24) >= 240;
}

// Only the classic private ranges count inside an IPv4-mapped IPv6 address.
bool is_private_mapped_v4(std::uint32_t a) {
  return in_v4(a, v4(10, 0, 0, 0), 8) || in_v4(a, v4(127, 0, 0, 0), 8) ||
         in_v4(a, v4(169, 254, 0, 0), 16) || in_v4(a, v4(172, 16, 0, 0), 12) ||
         in_v4(a, v4(192, 168, 0, 0), 16);
}

// WHATWG IPv4 number: decimal, 0x hexadecimal or 0-led octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull * 256) return std::nullopt;
  }
  return value;
}

// The WHATWG host parser's IPv4 step: a host whose last label is a number is
// an IPv4 address ("127.1", "0x7f.0.0.1", "2130706433"), or invalid.
enum class Ipv4Result { kNotIpv4, kInvalid, kAddress };
Ipv4Result parse_whatwg_ipv4(std::string host, std::string& normalized) {
  if (!host.empty() && host.back() == '.') host.pop_back();
  std::vector<std::string_view> parts;
  std::string_view rest = host;
  while (true) {
    const auto dot = rest.find('.');
    parts.push_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  const auto last = parts.back();
  const bool last_is_number =
      !last.empty() &&
      (std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
       parse_ipv4_number(last).has_value());
  if (!last_is_number) return Ipv4Result::kNotIpv4;
  if (parts.size() > 4) return Ipv4Result::kInvalid;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return Ipv4Result::kInvalid;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return Ipv4Result::kInvalid;
  }
  const std::size_t remaining = 5 - numbers.size();
  if (numbers.back() >= (std::uint64_t{1} << (8 * remaining))) return Ipv4Result::kInvalid;
  std::uint64_t value = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    value += numbers[i] << (8 * (3 - i));
  normalized = ip::address_v4(static_cast<std::uint32_t>(value)).to_string();
  return Ipv4Result::kAddress;
}

std::optional<ip::address> parse_ip(std::string_view text) {
  boost::system::error_code ec;
  auto address = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return address;
}

struct ParsedUrl {
  std::string scheme;
  std::string host;  // as the URL parser gives it: lower-cased, IPv6 in brackets
  bool has_host = false;
  std::optional<std::uint16_t> port;
};

std::expected<ParsedUrl, std::string> parse_url(std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::unexpected(parsed.error().message());
  ParsedUrl url;
  url.scheme = zazava::text::to_ascii_lower(parsed->scheme());
  url.has_host = parsed->has_authority() && !parsed->encoded_host().empty();
  if (parsed->has_authority() && parsed->encoded_host().empty() &&
      (url.scheme == "http" || url.scheme == "https")) {
    return std::unexpected(std::string("empty host"));
  }
  if (url.has_host) {
    if (parsed->host_type() == boost::urls::host_type::ipv6) {
      auto address = parse_ip(parsed->host_ipv6_address().to_string());
      url.host = "[" + (address ? address->to_string() : std::string(parsed->host_address())) + "]";
    } else {
      url.host = zazava::text::to_unicode_lower(std::string(parsed->host()));
      if (url.scheme == "http" || url.scheme == "https") {
        std::string normalized;
        switch (parse_whatwg_ipv4(url.host, normalized)) {
          case Ipv4Result::kInvalid:
            return std::unexpected(std::string("invalid IPv4 address"));
          case Ipv4Result::kAddress:
            url.host = normalized;
            break;
          case Ipv4Result::kNotIpv4:
            break;
        }
      }
    }
  }
  if (parsed->has_port() && !parsed->port().empty()) {
    const auto number = parsed->port_number();
    if (number == 0 && parsed->port() != "0")
      return std::unexpected(std::string("invalid port number"));
    url.port = number;
  }
  return url;
}

constexpr std::array<std::string_view, 10> kBlockedHosts = {
    "localhost", "127.0.0.1",       "::1",      "[::1]",    "0.0.0.0",
    "0",         "169.254.169.254", "metadata", "internal", "local"};

}  // namespace

bool is_private_or_reserved_ip(const ip::address& address) {
  if (address.is_v4()) return is_private_v4(address.to_v4().to_uint());
  const auto v6 = address.to_v6();
  if (v6.is_unspecified() || v6.is_loopback()) return true;
  const auto bytes = v6.to_bytes();
  if ((bytes[0] & 0xfe) == 0xfc) return true;                      // fc00::/7
  if (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80) return true;  // fe80::/10
  if (v6.is_v4_mapped()) {
    return is_private_mapped_v4(ip::make_address_v4(ip::v4_mapped, v6).to_uint());
  }
  return false;
}

HostResolver system_host_resolver() {
  return [](const std::string& host,
            std::uint16_t port) -> std::expected<std::vector<ip::address>, std::string> {
    boost::asio::io_context io;
    ip::tcp::resolver resolver(io);
    boost::system::error_code ec;
    auto results = resolver.resolve(host, std::to_string(port), ip::resolver_base::flags(), ec);
    if (ec) return std::unexpected(ec.message());
    std::vector<ip::address> addresses;
    for (const auto& entry : results)
      addresses.push_back(entry.endpoint().address());
    if (addresses.empty()) return std::unexpected(std::string("no addresses"));
    return addresses;
  };
}

std::expected<void, std::string> check_url_ssrf(std::string_view url, std::string_view context,
                                                const HostResolver& resolver) {
  auto parsed = parse_url(url);
  if (!parsed) {
    return std::unexpected(fmt::format("{} has invalid URL format: {}", context, parsed.error()));
  }
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    return std::unexpected(
        fmt::format("{} must use http:// or https:// scheme, got: {}", context, parsed->scheme));
  }
  if (!parsed->has_host)
    return std::unexpected(fmt::format("{} URL must have a valid host", context));
  const std::string& host = parsed->host;
  const std::string lowered = zazava::text::to_unicode_lower(host);
  for (const auto blocked : kBlockedHosts) {
    if (lowered == blocked || (lowered.size() > blocked.size() && lowered.ends_with(blocked) &&
                               lowered[lowered.size() - blocked.size() - 1] == '.')) {
      return std::unexpected(fmt::format(
          "{} URL host '{}' is blocked for security reasons (SSRF protection)", context, host));
    }
  }
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  const auto literal =
      bracketed ? parse_ip(std::string_view(host).substr(1, host.size() - 2)) : parse_ip(host);
  if (literal && is_private_or_reserved_ip(*literal)) {
    return std::unexpected(fmt::format(
        "{} URL host '{}' is a private/internal IP address (SSRF protection)", context, host));
  }
  const bool all_digits = !host.empty() && std::all_of(host.begin(), host.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  if (all_digits && host.size() <= 10) {
    const std::uint64_t number = std::stoull(host);
    if (number <= 0xFFFFFFFFull && is_private_v4(static_cast<std::uint32_t>(number))) {
      return std::unexpected(
          fmt::format("{} URL host '{}' is a decimal-encoded private IP address (SSRF protection)",
                      context, host));
    }
  }
  const bool hex = host.size() >= 2 && host[0] == '0' && (host[1] == 'x' || host[1] == 'X');
  if (hex && host.size() > 2 && host.size() <= 10 &&
      std::all_of(host.begin() + 2, host.end(),
                  [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
    const auto number = std::stoull(host.substr(2), nullptr, 16);
    if (is_private_v4(static_cast<std::uint32_t>(number))) {
      return std::unexpected(fmt::format(
          "{} URL host '{}' is a hex-encoded private IP address (SSRF protection)", context, host));
    }
  }
  if (literal || all_digits || hex) return {};

  const std::uint16_t port = parsed->port ? *parsed->port : parsed->scheme == "https" ? 443 : 80;
  auto addresses = resolver(host, port);
  if (!addresses) {
    return std::unexpected(fmt::format(
        "{} URL host '{}' could not be resolved \u2014 unresolvable hosts are rejected (SSRF "
        "protection)",
        context, host));
  }
  for (const auto& address : *addresses) {
    if (is_private_or_reserved_ip(address)) {
      return std::unexpected(fmt::format(
          "{} URL host '{}' resolves to a private/internal IP address (SSRF protection)", context,
          host));
    }
  }
  return {};
}

}  // namespace zelm::config
