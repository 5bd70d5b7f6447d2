#pragma once
// The program's built-in list of the chat models it offers for agent
// threads (id, label, Responses use, context window, input modalities, fast
// tier), read once per process from a text constant, and the lookup of a
// model's known context window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"

namespace zazava::agent {

// The largest model catalog file (`model_catalog_json`) read from disk: the
// path may be the user's own.
inline constexpr std::uint64_t kModelCatalogFileLimit = 64 * 1024 * 1024;

struct RuntimeModelCatalogEntry {
  std::string id;
  std::optional<std::string> label;
  std::optional<bool> responses;
  std::optional<std::int64_t> context_window;
  std::vector<std::string> input_modalities;
  bool supports_fast_service_tier = false;

  bool operator==(const RuntimeModelCatalogEntry&) const = default;
};

struct RuntimeModelCatalogFile {
  std::vector<RuntimeModelCatalogEntry> models;
};

// The built-in document as text (the front end carries the same document).
std::string_view runtime_model_catalog_text();

// The loaded entries in document order; the first call parses the text.
const std::vector<RuntimeModelCatalogEntry>& runtime_model_catalog_entries();

// The first entry whose id equals `model_id` with ASCII letters folded.
const RuntimeModelCatalogEntry* find_runtime_model_catalog_entry(std::string_view model_id);

// The known context window of a model: the runtime catalog's (ids trimmed and
// folded), else a small fixed table; none when neither knows the model.
std::optional<std::int64_t> lookup_model_catalog_models(std::string_view model_id);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::RuntimeModelCatalogEntry> {
  using R = zazava::agent::RuntimeModelCatalogEntry;
  static constexpr std::string_view name = "RuntimeModelCatalogEntry";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(),
                 field("label", &R::label),
                 field("responses", &R::responses),
                 field("contextWindow", &R::context_window),
                 field("inputModalities", &R::input_modalities),
                 field("supportsFastServiceTier", &R::supports_fast_service_tier)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::RuntimeModelCatalogFile> {
  using R = zazava::agent::RuntimeModelCatalogFile;
  static constexpr std::string_view name = "RuntimeModelCatalogFile";
  static constexpr auto fields = std::tuple{field("models", &R::models).required()};
};
