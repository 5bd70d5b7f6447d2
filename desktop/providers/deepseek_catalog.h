#pragma once
// The built-in catalog of the DeepSeek models served over the Responses wire
// API, and what a session on DeepSeek's own API gets from it: its model,
// reasoning effort and API-key login, and the catalog file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/json/object.hpp>

#include "common/json/record.h"
#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/provider_records.h"

namespace zazava::providers {

inline constexpr std::string_view kDeepSeekApiHost = "api.deepseek.com";

struct DeepSeekReasoningEffort {
  std::string id;
  std::string description;
};

struct DeepSeekResponsesModel {
  std::string id;
  std::string label;
  std::string description;
  std::int64_t context_window = 0;
  std::int64_t max_context_window = 0;
  std::string default_reasoning_effort;
  std::vector<DeepSeekReasoningEffort> supported_reasoning_efforts;
  std::int32_t priority = 0;
  std::string minimal_client_version;
};

struct DeepSeekResponsesModelCatalog {
  std::vector<DeepSeekResponsesModel> models;
};

std::string_view deepseek_catalog_text();
std::expected<DeepSeekResponsesModelCatalog, std::string> read_deepseek_catalog(
    std::string_view text);

// DeepSeek's own API speaking Responses: wire API "responses" (ASCII case
// ignored, trimmed) and a base URL whose host is DeepSeek's API host.
bool is_deepseek_responses_supplier(const app_state::SupplierDefinition& supplier);

// Removes the pairs whose trimmed key is one of the keys the DeepSeek
// catalog takes over.
void drop_deepseek_managed_config_overrides(
    std::vector<std::pair<std::string, std::string>>& overrides);

boost::json::object build_deepseek_catalog_entry(const DeepSeekResponsesModel& model);

// Chooses the model and effort, takes over the managed configuration keys,
// writes the catalog file and points the agent at it.
std::expected<void, std::string> apply_bundled_deepseek_catalog(
    const std::filesystem::path& catalog_dir, agent::SessionRuntime& runtime,
    const std::optional<std::string>& requested_model);

}  // namespace zazava::providers

template <>
struct zazava::json::RecordTraits<zazava::providers::DeepSeekReasoningEffort> {
  using R = zazava::providers::DeepSeekReasoningEffort;
  static constexpr std::string_view name = "DeepSeekReasoningEffort";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(), field("description", &R::description).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::providers::DeepSeekResponsesModel> {
  using R = zazava::providers::DeepSeekResponsesModel;
  static constexpr std::string_view name = "DeepSeekResponsesModel";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(),
                 field("label", &R::label).required(),
                 field("description", &R::description).required(),
                 field("contextWindow", &R::context_window).required(),
                 field("maxContextWindow", &R::max_context_window).required(),
                 field("defaultReasoningEffort", &R::default_reasoning_effort).required(),
                 field("supportedReasoningEfforts", &R::supported_reasoning_efforts).required(),
                 field("priority", &R::priority).required(),
                 field("minimalClientVersion", &R::minimal_client_version).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::providers::DeepSeekResponsesModelCatalog> {
  using R = zazava::providers::DeepSeekResponsesModelCatalog;
  static constexpr std::string_view name = "DeepSeekResponsesModelCatalog";
  static constexpr auto fields = std::tuple{field("models", &R::models).required()};
};
