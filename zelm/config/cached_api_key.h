#pragma once

// The cached form of a virtual API key: the JSON text kept in the shared
// cache under "api_key:hash:" + the key's hash for 300 seconds, and its
// reader. A text that does not read is a cache miss for the caller, which
// logs the reader's error and goes to the database.

#include "common/util/utc_time.h"

#include <boost/json/object.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::config {

inline constexpr std::string_view kApiKeyCachePrefix = "api_key:hash:";

// 16 bytes; written hyphenated in lower case.
struct Uuid {
  std::array<unsigned char, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
};

// Hyphenated (36), simple (32), braced (38) or "urn:uuid:" (45) text, hex
// digits in either case.
std::expected<Uuid, std::string> parse_uuid(std::string_view text);
std::string to_string(const Uuid& uuid);

// The block every stored record carries beside its own members.
struct RecordMetadata {
  Uuid id;
  zazava::UtcTime created_at;
  zazava::UtcTime updated_at;
  std::int64_t version = 0;
  boost::json::object extra;
  friend bool operator==(const RecordMetadata&, const RecordMetadata&) = default;
};

struct RateLimits {
  std::optional<std::uint32_t> rpm;
  std::optional<std::uint32_t> tpm;
  std::optional<std::uint32_t> rpd;
  std::optional<std::uint32_t> tpd;
  std::optional<std::uint32_t> concurrent;
  friend bool operator==(const RateLimits&, const RateLimits&) = default;
};

struct UsageStats {
  std::uint64_t total_requests = 0;
  std::uint64_t total_tokens = 0;
  double total_cost = 0;
  std::uint32_t requests_today = 0;
  std::uint32_t tokens_today = 0;
  double cost_today = 0;
  zazava::UtcTime last_reset;
  friend bool operator==(const UsageStats&, const UsageStats&) = default;
};

// The stored record of a virtual API key.
struct ApiKey {
  RecordMetadata metadata;
  std::string name;
  std::string key_hash;
  std::string key_prefix;
  std::optional<Uuid> user_id;
  std::optional<Uuid> team_id;
  std::vector<std::string> permissions;
  std::optional<RateLimits> rate_limits;
  std::optional<zazava::UtcTime> expires_at;
  bool is_active = false;
  std::optional<zazava::UtcTime> last_used_at;
  UsageStats usage_stats;
  friend bool operator==(const ApiKey&, const ApiKey&) = default;
};

// Compact JSON, the metadata members first, every member present (null for
// an absent value or a float that is not finite).
std::string write_cached_api_key(const ApiKey& key);

// The reader's error text carries " at line {} column {}".
std::expected<ApiKey, std::string> read_cached_api_key(std::string_view text);

}  // namespace zelm::config
