#include "desktop/providers/provider_model_catalog.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "common/json/writer.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "common/util/private_folder.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/agent/runtime/runtime_model_catalog.h"
#include "desktop/providers/provider_ids.h"

namespace zazava::providers {
namespace {

constexpr std::string_view kSchemaPrefix =
    "generated provider model catalog is not schema-compatible: ";
constexpr std::string_view kCatalogDescription =
    "chat/completions model exposed to Codex through the Zelm sidecar.";
constexpr std::string_view kBaseInstructions =
    "You are Codex, a coding agent. You work in the user's workspace with the tools you are "
    "given: read the code before you change it, keep each edit small and focused, and run the "
    "project's checks when you can. When you finish, say briefly what you changed, what you "
    "verified, and what is undone.";
constexpr std::size_t kHashDigits = 12;

bool same_id(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

std::int64_t working_window(const ProviderCatalogModel& model, const agent::SessionRuntime& runtime,
                            const std::optional<std::string>& requested) {
  if (model.context_window && *model.context_window > 0) return *model.context_window;
  if (runtime.model_context_window && *runtime.model_context_window > 0 && requested &&
      same_id(*requested, model.id)) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(
        *runtime.model_context_window, std::numeric_limits<std::int64_t>::max()));
  }
  if (auto known = lookup_model_catalog_models(model.id)) return *known;
  return kUnknownModelContextWindow;
}

boost::json::value auto_compact_token_limit(std::string_view model_id, std::int64_t window) {
  std::optional<std::int64_t> base;
  if (!text::trim_white_space(model_id).empty()) {
    auto known = lookup_model_catalog_models(model_id);
    if (window > 0) {
      base = known && *known < window ? *known : window;
    } else {
      base = known;
    }
  } else if (window > 0) {
    base = window;
  }
  if (!base) return nullptr;
  return agent::auto_compact_token_limit(*base);
}

boost::json::array reasoning_levels() {
  boost::json::array levels;
  const std::pair<std::string_view, std::string_view> table[] = {
      {"low", "Fast responses with lighter reasoning"},
      {"medium", "Balanced reasoning"},
      {"high", "Deeper reasoning"},
      {"xhigh", "Maximum reasoning"}};
  for (auto [effort, description] : table) {
    levels.push_back(boost::json::object{{"description", description}, {"effort", effort}});
  }
  return levels;
}

boost::json::object catalog_model_entry(const ProviderCatalogModel& model, std::size_t priority,
                                        const agent::SessionRuntime& runtime,
                                        const std::optional<std::string>& requested,
                                        const CatalogModelCapabilities& defaults) {
  const std::int64_t working = working_window(model, runtime, requested);
  const std::int64_t max_window = lookup_model_catalog_models(model.id).value_or(working);
  const std::int64_t window = std::min(max_window, working);
  const bool shell = model.shell_command.value_or(defaults.shell_command);
  const bool patch = model.apply_patch_freeform.value_or(defaults.apply_patch_freeform);
  const std::vector<std::string> modalities =
      model.input_modalities ? normalize_input_modalities(*model.input_modalities)
                             : defaults.input_modalities;
  boost::json::array modality_values;
  for (const auto& modality : modalities)
    modality_values.emplace_back(modality);

  boost::json::object entry;
  entry["additional_speed_tiers"] = boost::json::array();
  entry["apply_patch_tool_type"] = patch ? boost::json::value("freeform") : nullptr;
  entry["auto_compact_token_limit"] = auto_compact_token_limit(model.id, window);
  entry["availability_nux"] = nullptr;
  entry["base_instructions"] = kBaseInstructions;
  entry["context_window"] = window;
  entry["default_reasoning_level"] = "high";
  entry["default_reasoning_summary"] = "auto";
  entry["default_verbosity"] = nullptr;
  entry["description"] = kCatalogDescription;
  entry["display_name"] = model.id;
  entry["effective_context_window_percent"] = 95;
  entry["experimental_supported_tools"] = boost::json::array();
  entry["input_modalities"] = std::move(modality_values);
  entry["max_context_window"] = max_window;
  entry["model_messages"] = nullptr;
  entry["priority"] = static_cast<std::int64_t>(priority);
  entry["shell_type"] = shell ? "shell_command" : "default";
  entry["slug"] = model.id;
  entry["support_verbosity"] = false;
  entry["supported_in_api"] = true;
  entry["supported_reasoning_levels"] = reasoning_levels();
  entry["supports_base64_images"] = defaults.supports_base64_images;
  entry["supports_image_detail_original"] = false;
  entry["supports_parallel_tool_calls"] = false;
  entry["supports_reasoning_summaries"] = false;
  entry["supports_search_tool"] = false;
  entry["supports_url_images"] = defaults.supports_url_images;
  entry["truncation_policy"] = boost::json::object{{"limit", 10000}, {"mode", "tokens"}};
  entry["upgrade"] = nullptr;
  entry["visibility"] = "list";
  entry["web_search_tool_type"] = "text";
  return entry;
}

void write_sorted(json::TextWriter& writer, const boost::json::value& value) {
  if (const auto* object = value.if_object()) {
    std::vector<std::string_view> keys;
    for (const auto& member : *object)
      keys.push_back(member.key());
    std::ranges::sort(keys);
    writer.begin_object();
    for (auto key : keys) {
      writer.key(key);
      write_sorted(writer, object->at(key));
    }
    writer.end_object();
  } else if (const auto* array = value.if_array()) {
    writer.begin_array();
    for (const auto& element : *array)
      write_sorted(writer, element);
    writer.end_array();
  } else {
    writer.any(value);
  }
}

// The Chat Completions rules, on the checked form of the written bytes.
std::optional<std::string> chat_completions_violation(const CatalogSchemaCheck& check) {
  for (const auto& model : check.models) {
    if (model.web_search_tool_type == CatalogSchemaWebSearchToolType::text_and_image) {
      return "chat/completions catalog must not request web search image mode";
    }
    if (model.supports_search_tool) {
      return "chat/completions catalog must not advertise built-in web search";
    }
    if (!model.experimental_supported_tools.empty()) {
      return "chat/completions catalog must not advertise experimental built-in tools";
    }
    if (model.input_modalities.empty()) {
      return "chat/completions catalog must declare at least text input modality";
    }
  }
  return std::nullopt;
}

}  // namespace

std::string catalog_file_slug(std::string_view runtime_id) {
  return ascii_slug(runtime_id, "runtime-profile");
}

std::filesystem::path provider_model_catalog_path(const std::filesystem::path& catalog_dir,
                                                  std::string_view runtime_id) {
  const std::string hash =
      fmt::format("{:016x}", agent::siphash13(runtime_id)).substr(0, kHashDigits);
  return catalog_dir / kCatalogFolder /
         fmt::format("{}-{}.json", catalog_file_slug(runtime_id), hash);
}

std::optional<std::int64_t> lookup_model_catalog_models(std::string_view model_id) {
  return agent::lookup_model_catalog_models(model_id);
}

std::string catalog_json_text(const boost::json::value& document) {
  json::TextWriter writer(json::TextWriter::Style::pretty);
  write_sorted(writer, document);
  return writer.take();
}

std::expected<CatalogSchemaCheck, std::string> check_catalog_schema(
    const boost::json::value& document) {
  auto check = json::from_value<CatalogSchemaCheck>(document);
  if (!check) return std::unexpected(std::string(kSchemaPrefix) + check.error());
  return std::move(*check);
}

std::expected<std::filesystem::path, std::string> write_provider_model_catalog(
    const std::filesystem::path& catalog_dir, const agent::SessionRuntime& runtime,
    const std::optional<std::string>& requested_model,
    const std::vector<ProviderCatalogModel>& models, const CatalogModelCapabilities& defaults) {
  std::optional<std::string> requested;
  if (requested_model) requested = text::trim_to_optional(std::string_view(*requested_model));
  boost::json::array entries;
  for (std::size_t i = 0; i < models.size(); ++i) {
    entries.push_back(catalog_model_entry(models[i], i, runtime, requested, defaults));
  }
  const std::string text = catalog_json_text(boost::json::object{{"models", std::move(entries)}});

  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(std::string(kSchemaPrefix) + parsed.error());
  auto check = check_catalog_schema(*parsed);
  if (!check) return std::unexpected(check.error());
  if (auto violation = chat_completions_violation(*check)) return std::unexpected(*violation);

  return store_catalog_text(provider_model_catalog_path(catalog_dir, runtime.route_key), text);
}

std::expected<std::filesystem::path, std::string> store_catalog_text(
    const std::filesystem::path& path, std::string_view text) {
  if (!path.has_parent_path()) {
    return std::unexpected(std::string("failed to resolve provider model catalog dir"));
  }
  if (auto made = ensure_private_dir(path.parent_path()); !made) {
    return std::unexpected(fmt::format("failed to create provider model catalog dir `{}`: {}",
                                       path.parent_path().string(), made.error()));
  }
  if (auto written = write_file_atomically(path, text); !written) {
    return std::unexpected(fmt::format("failed to write provider model catalog `{}`: {}",
                                       path.string(), written.error()));
  }
  return path;
}

}  // namespace zazava::providers
