#include "desktop/settings/relay_endpoint.h"

#include <gtest/gtest.h>

#include "desktop/settings/app_settings.h"

namespace zazava::settings {
namespace {

struct Case {
  std::string_view input;
  std::string_view result;  // the canonical endpoint, or the error text
  bool accepted;
};

TEST(RelayEndpointTest, AcceptsOnlyWssOriginsInCanonicalForm) {
  const Case cases[] = {
      {"", "invalid Relay endpoint: relative URL without a base", false},
      {" \t\u3000 ", "invalid Relay endpoint: relative URL without a base", false},
      {"relay.example.com", "invalid Relay endpoint: relative URL without a base", false},
      {"wss://", "invalid Relay endpoint: empty host", false},
      {"wss://relay.example:70000", "invalid Relay endpoint: invalid port number", false},
      {"wss://xn--a.com", "invalid Relay endpoint: invalid international domain name", false},
      {"wss://1.2.3.256", "invalid Relay endpoint: invalid IPv4 address", false},
      {"wss://[1::2::3]", "invalid Relay endpoint: invalid IPv6 address", false},
      {"wss://re lay.example", "invalid Relay endpoint: invalid domain character", false},
      {"ws://relay.example", "Relay endpoint must use wss://", false},
      {"ws://relay.example/with/path", "Relay endpoint must use wss://", false},
      {"https://relay.example", "Relay endpoint must use wss://", false},
      {"mailto:relay@example.com", "Relay endpoint must use wss://", false},
      {"wss://user@relay.example", "Relay endpoint must not include credentials", false},
      {"wss://:secret@relay.example/path", "Relay endpoint must not include credentials", false},
      {"wss://relay.example?", "Relay endpoint must not include a query or fragment", false},
      {"wss://relay.example#", "Relay endpoint must not include a query or fragment", false},
      {"wss://relay.example/?token=1", "Relay endpoint must not include a query or fragment",
       false},
      {"wss://relay.example/relay", "Relay endpoint must be an origin without a path", false},
      {"wss://relay.example//", "Relay endpoint must be an origin without a path", false},
      {"  WSS://Relay.EXAMPLE.com/  ", "wss://relay.example.com", true},
      {"wss://relay.example:443", "wss://relay.example", true},
      {"wss://relay.example:8443/", "wss://relay.example:8443", true},
      {"wss://10.0.0.2:8443", "wss://10.0.0.2:8443", true},
      {"wss://[::1]", "wss://[::1]", true},
      {"wss://b\u00fccher.example", "wss://xn--bcher-kva.example", true},
      {"wss:relay.example", "wss://relay.example", true},
  };
  for (const auto& c : cases) {
    const auto validated = validate_relay_endpoint(c.input);
    if (c.accepted) {
      ASSERT_TRUE(validated) << c.input << ": " << validated.error();
      EXPECT_EQ(*validated, c.result) << c.input;
      EXPECT_EQ(validate_relay_endpoint(*validated).value_or(""), *validated);
    } else {
      ASSERT_FALSE(validated) << c.input << " gave " << *validated;
      EXPECT_EQ(validated.error(), c.result) << c.input;
    }
  }
}

TEST(RelayEndpointTest, TheDefaultEndpointPassesUnchanged) {
  EXPECT_EQ(validate_relay_endpoint(kDefaultRelayEndpoint).value_or(""), kDefaultRelayEndpoint);
}

}  // namespace
}  // namespace zazava::settings
