#pragma once

// URL parsing by the WHATWG URL Standard, for the rules that need browser
// behaviour rather than RFC 3986 (Boost.URL): lower-cased schemes and hosts,
// international hosts in their ASCII form, IPv4 hosts in any of the forms a
// browser accepts, default ports dropped, "wss:h" and backslashes read as a
// browser reads them.
//
// Only absolute URLs are parsed (there is no base URL). File URLs parse, but
// Windows drive letters get no special treatment. Outputs agree with Node's
// `URL` (see the tests).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::url {

struct WhatwgUrl {
  std::string scheme;    // lower case, without the colon
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded; empty when none
  // The serialised host: a domain in ASCII, dotted IPv4, [IPv6], or an opaque
  // host; none for URLs without an authority ("mailto:x").
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  // A path of segments ("/a/b" is {"a", "b"}), or an opaque path ("mailto:x").
  std::vector<std::string> path;
  std::optional<std::string> opaque_path;
  std::optional<std::string> query;     // without "?"; "" for a lone "?"
  std::optional<std::string> fragment;  // without "#"; "" for a lone "#"

  bool is_special() const;
  // The path as text: "/a/b", "/" or the opaque path.
  std::string pathname() const;
  // The whole URL as text (the "href").
  std::string serialize() const;
};

// Parses `input` as an absolute URL. Errors: "relative URL without a base",
// "empty host", "invalid port number", "invalid international domain name",
// "invalid IPv4 address", "invalid IPv6 address", "invalid domain character".
std::expected<WhatwgUrl, std::string> parse_whatwg_url(std::string_view input);

}  // namespace zazava::url
