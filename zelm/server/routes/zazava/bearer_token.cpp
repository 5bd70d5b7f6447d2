#include "zelm/server/routes/zazava/bearer_token.h"

#include "common/net/extractors.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <openssl/crypto.h>

namespace zelm::target_route {

std::optional<std::string> extract_bearer_token(std::optional<std::string_view> header) {
  if (!header || !::zazava::net::is_visible_ascii(*header)) return std::nullopt;
  constexpr std::string_view kScheme = "Bearer ";
  if (!header->starts_with(kScheme)) return std::nullopt;
  const auto token = trim(header->substr(kScheme.size()));
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

bool tokens_equal(std::string_view given, std::string_view expected) noexcept {
  if (expected.empty()) return false;
  // A length mismatch still costs a comparison of the expected length.
  if (given.size() != expected.size()) {
    (void)CRYPTO_memcmp(expected.data(), expected.data(), expected.size());
    return false;
  }
  return CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace zelm::target_route
