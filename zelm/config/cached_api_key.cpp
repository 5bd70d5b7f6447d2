#include "zelm/config/cached_api_key.h"

#include "common/json/record.h"
#include "common/json/text_source.h"
#include "common/json/value_source.h"
#include "common/json/writer.h"
#include "common/util/random_id.h"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>

namespace zelm::config {

std::expected<Uuid, std::string> parse_uuid(std::string_view text) {
  constexpr std::string_view kUrnPrefix = "urn:uuid:";
  std::string_view body = text;
  if (body.size() == 45 && body.starts_with(kUrnPrefix)) {
    body.remove_prefix(kUrnPrefix.size());
  } else if (body.size() == 38 && body.front() == '{' && body.back() == '}') {
    body = body.substr(1, 36);
  }
  const bool hyphenated = body.size() == 36;
  if (!hyphenated && body.size() != 32) {
    return std::unexpected(fmt::format(
        "UUID parsing failed: invalid length: expected length 32 for simple format, or 36 for "
        "hyphenated format, found {}",
        text.size()));
  }
  Uuid uuid;
  std::size_t digit = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (c != '-') {
        return std::unexpected(
            fmt::format("UUID parsing failed: invalid group separator at {}: found `{}`", i, c));
      }
      continue;
    }
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) {
      return std::unexpected(
          fmt::format("UUID parsing failed: invalid character at {}: found `{}`", i + 1, c));
    }
    auto& byte = uuid.bytes[digit / 2];
    byte = static_cast<unsigned char>(digit % 2 == 0 ? value << 4 : byte | value);
    ++digit;
  }
  return uuid;
}

std::string to_string(const Uuid& uuid) {
  return zazava::format_uuid(uuid.bytes);
}

}  // namespace zelm::config

template <>
struct zazava::json::Codec<zelm::config::Uuid> {
  template <class Source>
  static bool read(Source& source, zelm::config::Uuid& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind != Kind::string) return source.fail_invalid_type("a formatted UUID string");
    std::string text;
    if (!source.read_string(text)) return false;
    auto uuid = zelm::config::parse_uuid(text);
    if (!uuid) return source.fail(std::move(uuid.error()));
    out = *uuid;
    return true;
  }
  template <class Writer>
  static void write(Writer& writer, const zelm::config::Uuid& value) {
    writer.string(zelm::config::to_string(value));
  }
};

template <>
struct zazava::json::Codec<zazava::UtcTime> {
  template <class Source>
  static bool read(Source& source, zazava::UtcTime& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    constexpr std::string_view kExpected = "an RFC 3339 formatted date and time string";
    if (kind != Kind::string) return source.fail_invalid_type(kExpected);
    std::string text;
    if (!source.read_string(text)) return false;
    auto time = zazava::parse_rfc3339(text);
    if (!time) return source.fail(fmt::format("input is not {}: \"{}\"", kExpected, text));
    out = *time;
    return true;
  }
  template <class Writer>
  static void write(Writer& writer, const zazava::UtcTime& value) {
    writer.string(zazava::format_rfc3339_utc(value));
  }
};

template <>
struct zazava::json::RecordTraits<zelm::config::RateLimits> {
  using R = zelm::config::RateLimits;
  static constexpr std::string_view name = "RateLimits";
  static constexpr bool all_positions_required = true;
  static constexpr auto fields =
      std::tuple{field("rpm", &R::rpm), field("tpm", &R::tpm), field("rpd", &R::rpd),
                 field("tpd", &R::tpd), field("concurrent", &R::concurrent)};
};

template <>
struct zazava::json::RecordTraits<zelm::config::UsageStats> {
  using U = zelm::config::UsageStats;
  static constexpr std::string_view name = "UsageStats";
  static constexpr auto fields = std::tuple{field("total_requests", &U::total_requests).required(),
                                            field("total_tokens", &U::total_tokens).required(),
                                            field("total_cost", &U::total_cost).required(),
                                            field("requests_today", &U::requests_today).required(),
                                            field("tokens_today", &U::tokens_today).required(),
                                            field("cost_today", &U::cost_today).required(),
                                            field("last_reset", &U::last_reset).required()};
};

namespace zelm::config {

namespace {

using zazava::json::Codec;
using zazava::json::Kind;
using zazava::json::TextSource;

template <class T>
bool read_as(TextSource& source, T& out) {
  return Codec<T>::read(source, out);
}

// The key's own members, read as they come, in the order that their absence
// is reported.
enum KeyMember : std::size_t {
  kName,
  kKeyHash,
  kKeyPrefix,
  kUserId,
  kTeamId,
  kPermissions,
  kRateLimits,
  kExpiresAt,
  kIsActive,
  kLastUsedAt,
  kUsageStats,
  kKeyMemberCount
};
constexpr std::array<std::string_view, kKeyMemberCount> kKeyMemberNames = {
    "name",        "key_hash",   "key_prefix", "user_id",      "team_id",    "permissions",
    "rate_limits", "expires_at", "is_active",  "last_used_at", "usage_stats"};
constexpr std::array<KeyMember, 6> kRequiredKeyMembers = {kName,        kKeyHash,  kKeyPrefix,
                                                          kPermissions, kIsActive, kUsageStats};

bool read_key_member(TextSource& source, ApiKey& key, KeyMember member) {
  switch (member) {
    case kName:
      return read_as(source, key.name);
    case kKeyHash:
      return read_as(source, key.key_hash);
    case kKeyPrefix:
      return read_as(source, key.key_prefix);
    case kUserId:
      return read_as(source, key.user_id);
    case kTeamId:
      return read_as(source, key.team_id);
    case kPermissions:
      return read_as(source, key.permissions);
    case kRateLimits:
      return read_as(source, key.rate_limits);
    case kExpiresAt:
      return read_as(source, key.expires_at);
    case kIsActive:
      return read_as(source, key.is_active);
    case kLastUsedAt:
      return read_as(source, key.last_used_at);
    case kUsageStats:
      return read_as(source, key.usage_stats);
    case kKeyMemberCount:
      break;
  }
  return false;
}

// The metadata members stand beside the key's own; they are read once the
// object has closed, from the values set aside for them.
enum MetadataMember : std::size_t { kId, kCreatedAt, kUpdatedAt, kVersion, kExtra, kMetadataCount };
constexpr std::array<std::string_view, kMetadataCount> kMetadataNames = {
    "id", "created_at", "updated_at", "version", "extra"};

template <class T>
bool read_set_aside(TextSource& source, const boost::json::value& value, T& out) {
  zazava::json::ValueSource inner(value);
  if (Codec<T>::read(inner, out)) return true;
  return source.fail(inner.error());
}

bool read_metadata(TextSource& source, const boost::json::value& value, RecordMetadata& metadata,
                   MetadataMember member) {
  switch (member) {
    case kId:
      return read_set_aside(source, value, metadata.id);
    case kCreatedAt:
      return read_set_aside(source, value, metadata.created_at);
    case kUpdatedAt:
      return read_set_aside(source, value, metadata.updated_at);
    case kVersion:
      return read_set_aside(source, value, metadata.version);
    case kExtra:
      return read_set_aside(source, value, metadata.extra);
    case kMetadataCount:
      break;
  }
  return false;
}

template <std::size_t N>
std::size_t index_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

bool read_api_key(TextSource& source, ApiKey& key) {
  Kind kind{};
  if (!source.peek_kind(kind)) return false;
  if (kind != Kind::object) return source.fail_invalid_type("struct ApiKey");
  if (!source.begin_object()) return false;
  std::bitset<kKeyMemberCount> seen;
  std::vector<std::pair<std::string, boost::json::value>> set_aside;
  for (;;) {
    std::string name;
    bool more = false;
    if (!source.next_key(name, more)) return false;
    if (!more) break;
    const std::size_t member = index_of(kKeyMemberNames, name);
    if (member == kKeyMemberCount) {
      boost::json::value value;
      if (!source.read_any(value)) return false;
      set_aside.emplace_back(std::move(name), std::move(value));
      continue;
    }
    if (seen.test(member)) return source.fail(zazava::json::duplicate_field(name));
    seen.set(member);
    if (!read_key_member(source, key, static_cast<KeyMember>(member))) return false;
  }
  for (const KeyMember member : kRequiredKeyMembers) {
    if (!seen.test(member)) {
      return source.fail(zazava::json::missing_field(kKeyMemberNames[member]));
    }
  }

  std::bitset<kMetadataCount> metadata_seen;
  for (const auto& [name, value] : set_aside) {
    const std::size_t member = index_of(kMetadataNames, name);
    if (member == kMetadataCount) continue;  // a member of nobody's
    if (metadata_seen.test(member)) return source.fail(zazava::json::duplicate_field(name));
    metadata_seen.set(member);
    if (!read_metadata(source, value, key.metadata, static_cast<MetadataMember>(member))) {
      return false;
    }
  }
  for (const MetadataMember member : {kId, kCreatedAt, kUpdatedAt, kVersion}) {
    if (!metadata_seen.test(member)) {
      return source.fail(zazava::json::missing_field(kMetadataNames[member]));
    }
  }
  return true;
}

template <class T>
void write_member(zazava::json::TextWriter& writer, std::string_view name, const T& value) {
  writer.key(name);
  Codec<T>::write(writer, value);
}

}  // namespace

std::string write_cached_api_key(const ApiKey& key) {
  zazava::json::TextWriter writer;
  writer.begin_object();
  write_member(writer, "id", key.metadata.id);
  write_member(writer, "created_at", key.metadata.created_at);
  write_member(writer, "updated_at", key.metadata.updated_at);
  write_member(writer, "version", key.metadata.version);
  write_member(writer, "extra", key.metadata.extra);
  write_member(writer, "name", key.name);
  write_member(writer, "key_hash", key.key_hash);
  write_member(writer, "key_prefix", key.key_prefix);
  write_member(writer, "user_id", key.user_id);
  write_member(writer, "team_id", key.team_id);
  write_member(writer, "permissions", key.permissions);
  write_member(writer, "rate_limits", key.rate_limits);
  write_member(writer, "expires_at", key.expires_at);
  write_member(writer, "is_active", key.is_active);
  write_member(writer, "last_used_at", key.last_used_at);
  write_member(writer, "usage_stats", key.usage_stats);
  writer.end_object();
  return writer.take();
}

std::expected<ApiKey, std::string> read_cached_api_key(std::string_view text) {
  TextSource source(text);
  ApiKey key;
  if (!read_api_key(source, key) || !source.finish()) return std::unexpected(source.error());
  return key;
}

}  // namespace zelm::config
