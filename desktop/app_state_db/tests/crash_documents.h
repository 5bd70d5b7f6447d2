#pragma once

// The documents that the crash writer saves and the crash test checks: each
// is a pure function of its key and sequence number, so a reader can tell an
// intact document from a torn one.

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>

namespace zazava::app_state::crash_test {

inline constexpr int kCrashDocumentKeys = 40;

inline std::string crash_document_key(std::uint64_t seq) {
  return fmt::format("crash_doc_{}", seq % kCrashDocumentKeys);
}

// Between about 1 KiB and 100 KiB, so that a kill often lands mid-write.
inline std::string crash_document(const std::string& key, std::uint64_t seq) {
  std::mt19937_64 random(seq * 7919 + 17);
  const std::size_t chunks = 4 + random() % 400;
  std::string text = fmt::format(R"({{"key":"{}","seq":{},"chunks":[)", key, seq);
  for (std::size_t i = 0; i < chunks; ++i) {
    if (i > 0) text += ',';
    text +=
        fmt::format(R"("{:016x}{:016x}{:016x}{:016x}")", random(), random(), random(), random());
  }
  text += "]}";
  return text;
}

// The sequence number a stored document claims, if it has the expected shape.
inline std::optional<std::uint64_t> crash_document_seq(const std::string& text) {
  const std::string marker = R"(","seq":)";
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(text.substr(at + marker.size()));
}

}  // namespace zazava::app_state::crash_test
