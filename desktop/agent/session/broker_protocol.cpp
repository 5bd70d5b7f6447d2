#include "desktop/agent/session/broker_protocol.h"

#include <algorithm>
#include <array>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace zazava::agent {
namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return text;
}

template <std::size_t N>
std::array<unsigned char, N> random_bytes() {
  std::array<unsigned char, N> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1) {
    // OpenSSL's generator failing is not something to carry on after: a
    // predictable token would be worse than no broker.
    std::abort();
  }
  return bytes;
}

}  // namespace

std::string_view broker_request_kind(const WorkspaceBrokerRequest& request) {
  return json::TaggedTraits<WorkspaceBrokerRequest>::variants[request.index()].tag;
}

const std::string& broker_request_token(const WorkspaceBrokerRequest& request) {
  return std::visit([](const auto& kind) -> const std::string& { return kind.token; },
                    static_cast<const WorkspaceBrokerRequest::variant&>(request));
}

void sort_session_snapshots(std::vector<DetachedWorkspaceSessionSnapshot>& snapshots) {
  std::stable_sort(snapshots.begin(), snapshots.end(), [](const auto& a, const auto& b) {
    const auto ta = a.created_at_ms.value_or(0), tb = b.created_at_ms.value_or(0);
    if (ta != tb) return ta > tb;
    return a.session_key < b.session_key;
  });
}

std::string broker_info_text(const BrokerInfo& info) {
  return json::to_json(info, json::TextWriter::Style::pretty);
}

std::string broker_token_proof(std::string_view token, std::string_view role,
                               std::string_view challenge) {
  std::string message;
  message.reserve(role.size() + 1 + challenge.size());
  message.append(role).push_back(':');
  message.append(challenge);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return hex(digest, length);
}

std::string new_broker_challenge() {
  const auto bytes = random_bytes<16>();
  return hex(bytes.data(), bytes.size());
}

bool constant_time_equals(std::string_view a, std::string_view b) {
  // Lengths are not secret (the token's form is public); contents are.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zazava::agent
