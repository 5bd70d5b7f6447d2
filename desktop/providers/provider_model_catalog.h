#pragma once
// The model catalog file a session on a Chat Completions supplier gets: its
// place (one file per runtime), its entries in the agent's catalog format,
// the check that the agent can use it over Chat Completions, and the known
// context windows of models.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/providers/catalog_models.h"

namespace zazava::providers {

inline constexpr std::string_view kCatalogFolder = "provider-model-catalogs";
inline constexpr std::int64_t kUnknownModelContextWindow = 1'048'576;

// `catalog_dir`/provider-model-catalogs/<slug>-<hash>.json. The slug is the
// runtime id's ASCII letters (lower-cased) and digits with other runs as one
// "-" ("runtime-profile" when nothing is left); the hash of the exact id
// keeps two runtimes whose slugs agree (P1 and p1, a_b and a-b) apart.
std::filesystem::path provider_model_catalog_path(const std::filesystem::path& catalog_dir,
                                                  std::string_view runtime_id);

// The readable part of the slug alone.
std::string catalog_file_slug(std::string_view runtime_id);

// The known context window of a model (the runtime model catalog, then a
// fixed table).
std::optional<std::int64_t> lookup_model_catalog_models(std::string_view model_id);

// Builds, checks and writes the catalog of `models`; returns the file path.
std::expected<std::filesystem::path, std::string> write_provider_model_catalog(
    const std::filesystem::path& catalog_dir, const agent::SessionRuntime& runtime,
    const std::optional<std::string>& requested_model,
    const std::vector<ProviderCatalogModel>& models, const CatalogModelCapabilities& defaults);

// Creates the catalog folder and writes `text` to `path` whole (a reader
// never sees a torn file); returns `path`.
std::expected<std::filesystem::path, std::string> store_catalog_text(
    const std::filesystem::path& path, std::string_view text);

// --- the schema check ---------------------------------------------------

enum class CatalogSchemaShellType { default_shell, shell_command };
enum class CatalogSchemaWebSearchToolType { text, text_and_image };
enum class CatalogSchemaApplyPatchToolType { freeform };
enum class CatalogSchemaInputModality { text, image };

struct CatalogSchemaModelCheck {
  std::string slug;
  CatalogSchemaShellType shell_type = CatalogSchemaShellType::default_shell;
  std::optional<CatalogSchemaApplyPatchToolType> apply_patch_tool_type;
  CatalogSchemaWebSearchToolType web_search_tool_type = CatalogSchemaWebSearchToolType::text;
  bool supports_search_tool = false;
  std::vector<std::string> experimental_supported_tools;
  std::vector<CatalogSchemaInputModality> input_modalities;
};

struct CatalogSchemaCheck {
  std::vector<CatalogSchemaModelCheck> models;
};

// Reads `document` by the agent's catalog rules for the fields that matter
// over Chat Completions; failures are "generated provider model catalog is
// not schema-compatible: ..." with the reading error.
std::expected<CatalogSchemaCheck, std::string> check_catalog_schema(
    const boost::json::value& document);

// JSON text with two-space indentation and every object's keys in ascending
// byte order: the layout of catalog files.
std::string catalog_json_text(const boost::json::value& document);

}  // namespace zazava::providers

template <>
struct zazava::json::EnumTraits<zazava::providers::CatalogSchemaShellType> {
  using E = zazava::providers::CatalogSchemaShellType;
  static constexpr std::array names = {
      std::pair{E::default_shell, std::string_view("default")},
      std::pair{E::shell_command, std::string_view("shell_command")}};
};
template <>
struct zazava::json::EnumTraits<zazava::providers::CatalogSchemaWebSearchToolType> {
  using E = zazava::providers::CatalogSchemaWebSearchToolType;
  static constexpr std::array names = {
      std::pair{E::text, std::string_view("text")},
      std::pair{E::text_and_image, std::string_view("text_and_image")}};
};
template <>
struct zazava::json::EnumTraits<zazava::providers::CatalogSchemaApplyPatchToolType> {
  using E = zazava::providers::CatalogSchemaApplyPatchToolType;
  static constexpr std::array names = {std::pair{E::freeform, std::string_view("freeform")}};
};
template <>
struct zazava::json::EnumTraits<zazava::providers::CatalogSchemaInputModality> {
  using E = zazava::providers::CatalogSchemaInputModality;
  static constexpr std::array names = {std::pair{E::text, std::string_view("text")},
                                       std::pair{E::image, std::string_view("image")}};
};

template <>
struct zazava::json::RecordTraits<zazava::providers::CatalogSchemaModelCheck> {
  using R = zazava::providers::CatalogSchemaModelCheck;
  static constexpr std::string_view name = "CatalogSchemaModelCheck";
  static constexpr auto fields =
      std::tuple{field("slug", &R::slug).required(),
                 field("shell_type", &R::shell_type).required(),
                 field("apply_patch_tool_type", &R::apply_patch_tool_type),
                 field("web_search_tool_type", &R::web_search_tool_type).required(),
                 field("supports_search_tool", &R::supports_search_tool).required(),
                 field("experimental_supported_tools", &R::experimental_supported_tools).required(),
                 field("input_modalities", &R::input_modalities).required()};
  static constexpr bool all_positions_required = true;
};

template <>
struct zazava::json::RecordTraits<zazava::providers::CatalogSchemaCheck> {
  using R = zazava::providers::CatalogSchemaCheck;
  static constexpr std::string_view name = "CatalogSchemaCheck";
  static constexpr auto fields = std::tuple{field("models", &R::models).required()};
};
