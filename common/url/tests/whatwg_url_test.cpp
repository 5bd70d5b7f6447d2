#include "common/url/whatwg_url.h"

#include <gtest/gtest.h>

namespace zazava::url {
namespace {

struct Case {
  std::string_view input;
  std::string_view href;   // what Node's `new URL(input).href` gives; empty when it throws
  std::string_view error;  // our error text where Node throws
};

// Generated once with Node 20's URL; the error texts are ours.
constexpr Case kCases[] = {
    {"wss://relay.example.com", "wss://relay.example.com/", ""},
    {"WSS://EXAMPLE.COM:443/", "wss://example.com/", ""},
    {"  wss://h  ", "wss://h/", ""},
    {"wss:h", "wss://h/", ""},
    {"wss:/h", "wss://h/", ""},
    {"wss:\\\\h\\x", "wss://h/x", ""},
    {"wss://h:8443", "wss://h:8443/", ""},
    {"wss://h:0443", "wss://h/", ""},
    {"wss://h:", "wss://h/", ""},
    {"wss://h?", "wss://h/?", ""},
    {"wss://h#", "wss://h/#", ""},
    {"wss://h/a b`{}^", "wss://h/a%20b%60%7B%7D^", ""},
    {"wss://h/a?b c'd#e f`", "wss://h/a?b%20c%27d#e%20f%60", ""},
    {"foo://h/a?b'c", "foo://h/a?b'c", ""},
    {"wss://h/%2e%2E", "wss://h/", ""},
    {"wss://h/./", "wss://h/", ""},
    {"wss://h/a/../..//b", "wss://h//b", ""},
    {"wss://h/..", "wss://h/", ""},
    {"wss://h//", "wss://h//", ""},
    {"wss://h/.", "wss://h/", ""},
    {"wss://0x7f.1", "wss://127.0.0.1/", ""},
    {"wss://0x", "wss://0.0.0.0/", ""},
    {"wss://0x.0x.0", "wss://0.0.0.0/", ""},
    {"wss://4294967295", "wss://255.255.255.255/", ""},
    {"wss://017.1", "wss://15.0.0.1/", ""},
    {"wss://[::1]:8443", "wss://[::1]:8443/", ""},
    {"wss://[::ffff:1.2.3.4]", "wss://[::ffff:102:304]/", ""},
    {"wss://[0:0:0:0:0:0:0:1]", "wss://[::1]/", ""},
    {"wss://[1:0:0:2:0:0:0:3]", "wss://[1:0:0:2::3]/", ""},
    {"wss://[1:2:3:4:5:6:7:8]", "wss://[1:2:3:4:5:6:7:8]/", ""},
    {"wss://[::]", "wss://[::]/", ""},
    {"wss://[1::]", "wss://[1::]/", ""},
    {"wss://b\xc3"
     "\xbc"
     "cher.de",
     "wss://xn--bcher-kva.de/", ""},
    {"wss://xn--bcher-kva.de", "wss://xn--bcher-kva.de/", ""},
    {"wss://\xef"
     "\xbc"
     "\xa5"
     "\xef"
     "\xbd"
     "\x98"
     "\xef"
     "\xbd"
     "\x81"
     "\xef"
     "\xbd"
     "\x8d"
     "\xef"
     "\xbd"
     "\x90"
     "\xef"
     "\xbd"
     "\x8c"
     "\xef"
     "\xbd"
     "\x85"
     ".com",
     "wss://example.com/", ""},
    {"wss://a%41b", "wss://aab/", ""},
    {"wss://ex%2eample.com", "wss://ex.ample.com/", ""},
    {"wss://a_b.com", "wss://a_b.com/", ""},
    {"wss://-x.com", "wss://-x.com/", ""},
    {"wss://a..b", "wss://a..b/", ""},
    {"wss://h./", "wss://h./", ""},
    {"wss://user:pa:ss@h", "wss://user:pa%3Ass@h/", ""},
    {"wss://a@b@h", "wss://a%40b@h/", ""},
    {"wss://:@h", "wss://h/", ""},
    {"wss://:p@h", "wss://:p@h/", ""},
    {"wss://u@h", "wss://u@h/", ""},
    {"wss://h\x09"
     ".\x0a"
     "com",
     "wss://h.com/", ""},
    {"wss://h/\xc3"
     "\xa9"
     "?\xc3"
     "\xa9"
     "#\xc3"
     "\xa9"
     "",
     "wss://h/%C3%A9?%C3%A9#%C3%A9", ""},
    {"ws://h/path", "ws://h/path", ""},
    {"http://h:80/", "http://h/", ""},
    {"https://h:80/", "https://h:80/", ""},
    {"ftp://h:21/x", "ftp://h/x", ""},
    {"file:///x", "file:///x", ""},
    {"file://localhost/x", "file:///x", ""},
    {"file://H/x", "file://h/x", ""},
    {"mailto:x", "mailto:x", ""},
    {"foo:bar baz", "foo:bar baz", ""},
    {"foo://", "foo://", ""},
    {"foo:", "foo:", ""},
    {"foo:/", "foo:/", ""},
    {"foo://h/./../a", "foo://h/a", ""},
    {"foo://u:p@h:99/x?y#z", "foo://u:p@h:99/x?y#z", ""},
    {"foo:/.//x", "foo:/.//x", ""},
    {"a:b", "a:b", ""},
    {"sc+h-e.m3:x", "sc+h-e.m3:x", ""},
    {"", "", "relative URL without a base"},
    {"   ", "", "relative URL without a base"},
    {"relay.example.com", "", "relative URL without a base"},
    {"1a:b", "", "relative URL without a base"},
    {"//h/x", "", "relative URL without a base"},
    {"/x", "", "relative URL without a base"},
    {"wss://", "", "empty host"},
    {"wss:///x", "wss://x/", ""},
    {"wss://?x", "", "empty host"},
    {"wss://u@", "", "empty host"},
    {"wss://:8443", "", "empty host"},
    {"wss://u@/x", "", "empty host"},
    {"wss://h:65536", "", "invalid port number"},
    {"wss://h:8a", "", "invalid port number"},
    {"foo://h:99999", "", "invalid port number"},
    {"wss://h:-1", "", "invalid port number"},
    {"wss://1.2.3.4.5", "", "invalid IPv4 address"},
    {"wss://1.2.3.256", "", "invalid IPv4 address"},
    {"wss://999999999999", "", "invalid IPv4 address"},
    {"wss://4294967296", "", "invalid IPv4 address"},
    {"wss://1.2.3.09", "", "invalid IPv4 address"},
    {"wss://foo.09", "", "invalid IPv4 address"},
    {"wss://foo.0x", "", "invalid IPv4 address"},
    {"wss://[1::2::3]", "", "invalid IPv6 address"},
    {"wss://[::1", "", "invalid IPv6 address"},
    {"wss://[x]", "", "invalid IPv6 address"},
    {"http://[::1.2.3.4x]", "", "invalid IPv6 address"},
    {"foo://[x]", "", "invalid IPv6 address"},
    {"wss://[1:2:3:4:5:6:7:8:9]", "", "invalid IPv6 address"},
    {"wss://[::1.2.3]", "", "invalid IPv6 address"},
    {"wss://[::01.2.3.4]", "", "invalid IPv6 address"},
    {"wss://xn--a.com", "", "invalid international domain name"},
    {"wss://%C2%AD", "", "invalid international domain name"},
    {"wss://a\xe2"
     "\x80"
     "\x8d"
     "b.com",
     "", "invalid international domain name"},
    {"wss://%FF", "", "invalid international domain name"},
    {"wss://a b", "", "invalid domain character"},
    {"wss://a%b", "", "invalid domain character"},
    {"wss://a<b", "", "invalid domain character"},
    {"wss://a%20b", "", "invalid domain character"},
    {"foo://a b", "", "invalid domain character"},
    {"foo://a<b", "", "invalid domain character"},
};

TEST(WhatwgUrlTest, AgreesWithNodeOnEveryCase) {
  for (const auto& c : kCases) {
    const auto parsed = parse_whatwg_url(c.input);
    if (c.error.empty()) {
      ASSERT_TRUE(parsed) << c.input << ": " << parsed.error();
      EXPECT_EQ(parsed->serialize(), c.href) << c.input;
      // Serialising is stable: the href parses to itself.
      const auto again = parse_whatwg_url(parsed->serialize());
      ASSERT_TRUE(again) << c.href;
      EXPECT_EQ(again->serialize(), c.href);
    } else {
      ASSERT_FALSE(parsed) << c.input << " gave " << parsed->serialize();
      EXPECT_EQ(parsed.error(), c.error) << c.input;
    }
  }
}

TEST(WhatwgUrlTest, KeepsTheComponentsApart) {
  const auto url = parse_whatwg_url("WSS://:p%41@Host.Example:8443/a/b?q=1#frag");
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->scheme, "wss");
  EXPECT_EQ(url->username, "");
  EXPECT_EQ(url->password, "p%41");
  EXPECT_EQ(url->host, "host.example");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->pathname(), "/a/b");
  EXPECT_EQ(url->query, "q=1");
  EXPECT_EQ(url->fragment, "frag");

  // An empty query or fragment is present, unlike a missing one.
  const auto bare = parse_whatwg_url("wss://h?#");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->query, "");
  EXPECT_EQ(bare->fragment, "");
  EXPECT_EQ(parse_whatwg_url("wss://h")->query, std::nullopt);

  const auto opaque = parse_whatwg_url("mailto:someone@example.com");
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->host, std::nullopt);
  EXPECT_EQ(opaque->pathname(), "someone@example.com");
}

}  // namespace
}  // namespace zazava::url
