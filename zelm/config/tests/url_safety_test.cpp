#include "zelm/config/validation/url_safety.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

namespace zelm::config {
namespace {

namespace ip = boost::asio::ip;

// Names resolve from a table; anything else does not resolve.
HostResolver table_resolver() {
  return [](const std::string& host,
            std::uint16_t) -> std::expected<std::vector<ip::address>, std::string> {
    static const std::map<std::string, std::vector<std::string>> kTable = {
        {"api.example.com", {"93.184.216.34"}},
        {"sneaky.example.com", {"93.184.216.34", "10.1.2.3"}},
        {"v6private.example.com", {"fd00::1"}},
        {"linklocal.example.com", {"169.254.10.10"}},
    };
    const auto it = kTable.find(host);
    if (it == kTable.end()) return std::unexpected(std::string("Host not found"));
    std::vector<ip::address> addresses;
    for (const auto& text : it->second)
      addresses.push_back(ip::make_address(text));
    return addresses;
  };
}

TEST(UrlSafetyTest, RefusesLocalPrivateAndMetadataTargets) {
  struct Case {
    const char* url;
    const char* expected;  // nullptr: accepted
  };
  const char* ctx = "Provider p base URL";
  const Case cases[] = {
      {"https://api.example.com/v1", nullptr},
      {"ftp://api.example.com",
       "Provider p base URL must use http:// or https:// scheme, got: ftp"},
      {"not a url", "Provider p base URL has invalid URL format: "},
      {"http://LOCALHOST:8080", "Provider p base URL URL host 'localhost' is blocked"},
      {"http://api.localhost/", "Provider p base URL URL host 'api.localhost' is blocked"},
      {"http://notlocal/", "Provider p base URL URL host 'notlocal' could not be resolved"},
      {"http://127.1/", "Provider p base URL URL host '127.0.0.1' is blocked"},
      {"http://0x7f000001/", "Provider p base URL URL host '127.0.0.1' is blocked"},
      {"http://2130706433/", "Provider p base URL URL host '127.0.0.1' is blocked"},
      {"http://metadata.google.internal/",
       "Provider p base URL URL host 'metadata.google.internal' is blocked"},
      {"http://printer.local/", "URL host 'printer.local' is blocked"},
      {"http://10.0.0.5/", "URL host '10.0.0.5' is a private/internal IP address"},
      {"http://172.16.3.4/", "URL host '172.16.3.4' is a private/internal IP address"},
      {"http://192.168.1.1/", "URL host '192.168.1.1' is a private/internal IP address"},
      {"http://100.64.0.1/", "URL host '100.64.0.1' is a private/internal IP address"},
      {"http://169.254.1.1/", "URL host '169.254.1.1' is a private/internal IP address"},
      {"http://172.32.0.1/", nullptr},
      {"http://100.128.0.1/", nullptr},
      {"http://[fd12::1]/", "URL host '[fd12::1]' is a private/internal IP address"},
      {"http://[fe80::1]/", "URL host '[fe80::1]' is a private/internal IP address"},
      {"http://[::ffff:192.168.1.1]/", "is a private/internal IP address"},
      {"http://[::ffff:100.64.0.1]/", nullptr},
      {"http://[2001:db8::1]/", nullptr},
      {"http://[::1]/", "URL host '[::1]' is blocked"},
      {"http://sneaky.example.com/",
       "URL host 'sneaky.example.com' resolves to a private/internal IP address"},
      {"http://v6private.example.com/", "resolves to a private/internal IP address"},
      {"http://linklocal.example.com/", "resolves to a private/internal IP address"},
      {"https://nowhere.invalid/",
       "could not be resolved \u2014 unresolvable hosts are rejected (SSRF protection)"},
  };
  for (const auto& c : cases) {
    auto result = check_url_ssrf(c.url, ctx, table_resolver());
    if (c.expected == nullptr) {
      EXPECT_TRUE(result) << c.url << ": " << (result ? "" : result.error());
    } else {
      ASSERT_FALSE(result) << c.url;
      EXPECT_NE(result.error().find(c.expected), std::string::npos)
          << c.url << ": " << result.error();
    }
  }
}

TEST(UrlSafetyTest, RealResolverRefusesANameOfTheLocalMachine) {
  // The machine's own name is not on the block list; the system resolver
  // gives a loopback or private address for it.
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  auto addresses = system_host_resolver()(name, 80);
  if (!addresses || !is_private_or_reserved_ip(addresses->front())) {
    GTEST_SKIP() << "this machine's name does not resolve to a local address";
  }
  auto result = check_url_ssrf(std::string("http://") + name + "/v1", "ctx");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("resolves to a private/internal IP address"), std::string::npos)
      << result.error();
}

TEST(UrlSafetyTest, PrivateRanges) {
  for (const char* text :
       {"0.0.0.0", "10.1.1.1", "127.0.0.2", "192.0.2.1", "198.51.100.1", "203.0.113.9", "240.0.0.1",
        "255.255.255.255", "::", "::1", "fc00::1", "febf::1", "::ffff:10.0.0.1"}) {
    EXPECT_TRUE(is_private_or_reserved_ip(ip::make_address(text))) << text;
  }
  for (const char* text : {"8.8.8.8", "0.1.2.3", "224.0.0.1", "2001:4860::8888", "::ffff:8.8.8.8",
                           "::ffff:203.0.113.9"}) {
    EXPECT_FALSE(is_private_or_reserved_ip(ip::make_address(text))) << text;
  }
}

}  // namespace
}  // namespace zelm::config
