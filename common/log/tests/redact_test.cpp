#include "common/log/redact.h"

#include <gtest/gtest.h>

namespace zazava::log {
namespace {

TEST(RedactAuthorizationTextTest, MasksEachMarkerUpToWhiteSpace) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"no secret here", "no secret here"},
      {"Bearer abc.def", "Bearer [redacted]"},
      {"x bearer abc\ny", "x bearer [redacted]\ny"},
      {"Authorization: Bearer abc", "Authorization: [redacted] [redacted]"},
      {"authorization: k1 authorization: k2",
       "authorization: [redacted] authorization: [redacted]"},
      // Empty secret: the mask is inserted all the same.
      {"ends with Bearer ", "ends with Bearer [redacted]"},
      {"Bearer  two", "Bearer [redacted] two"},
      // Unicode white space ends the secret too.
      {"Bearer abc\u3000rest", "Bearer [redacted]\u3000rest"},
      // Only the exact forms are markers.
      {"BEARER abc AUTHORIZATION: x", "BEARER abc AUTHORIZATION: x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_authorization_text(c.input), c.expected) << c.input;
  }
}

TEST(RedactUrlForLogTest, HidesQueryFragmentAndCredentials) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:4000/rpc?a=1#b", "ws://127.0.0.1:4000/rpc?<redacted-query>"},
      {"http://host/path#frag", "http://host/path#<redacted-fragment>"},
      {"http://host#frag?x", "http://host#<redacted-fragment>"},
      {"https://user:pw@host:8/p", "https://<credentials>@host:8/p"},
      {"https://a@b@host", "https://<credentials>@host"},
      {"http://host", "http://host"},
      {"host:8080/path", "<invalid-url>"},
      {"", "<invalid-url>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_url_for_log(c.input), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace zazava::log
