#include "desktop/providers/catalog_models.h"

#include <algorithm>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/config_args.h"

namespace zazava::providers {
namespace {

bool same_id(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

}  // namespace

std::string catalog_model_key(std::string_view id) {
  return text::to_ascii_lower(text::trim_white_space(id));
}

std::vector<std::string> normalize_input_modalities(const std::vector<std::string>& modalities) {
  std::vector<std::string> out;
  for (const auto& modality : modalities) {
    std::string value = catalog_model_key(modality);
    if ((value == "text" || value == "image") && std::ranges::find(out, value) == out.end()) {
      out.push_back(std::move(value));
    }
  }
  if (std::ranges::find(out, "text") == out.end()) out.insert(out.begin(), "text");
  return out;
}

std::vector<ProviderCatalogModel> apply_catalog_model_overrides(
    std::vector<ProviderCatalogModel> models, const ModelCapabilityMap& capabilities) {
  for (auto& model : models) {
    auto found = capabilities.find(catalog_model_key(model.id));
    if (found == capabilities.end()) continue;
    const auto& override = found->second;
    if (!model.context_window) model.context_window = override.context_window;
    if (!model.input_modalities) model.input_modalities = override.input_modalities;
    if (!model.shell_command) model.shell_command = override.shell_command;
    if (!model.apply_patch_freeform) model.apply_patch_freeform = override.apply_patch_freeform;
  }
  return models;
}

std::vector<ProviderCatalogModel> catalog_models_from_ids(const std::vector<std::string>& ids,
                                                          const ModelCapabilityMap& capabilities) {
  std::vector<ProviderCatalogModel> models;
  for (const auto& raw : ids) {
    std::string_view id = text::trim_white_space(raw);
    if (id.empty()) continue;
    ProviderCatalogModel model;
    model.id = std::string(id);
    if (auto found = capabilities.find(catalog_model_key(id)); found != capabilities.end()) {
      model.context_window = found->second.context_window;
      model.input_modalities = found->second.input_modalities;
      model.shell_command = found->second.shell_command;
      model.apply_patch_freeform = found->second.apply_patch_freeform;
    }
    models.push_back(std::move(model));
  }
  return models;
}

std::optional<std::string> resolve_catalog_model_id(
    const std::optional<std::string>& requested, const std::vector<ProviderCatalogModel>& models) {
  std::optional<std::string> wanted;
  if (requested) wanted = text::trim_to_optional(std::string_view(*requested));
  if (wanted) {
    if (models.empty()) return wanted;
    if (std::ranges::any_of(models, [&](const auto& m) { return same_id(m.id, *wanted); })) {
      return wanted;
    }
  }
  if (models.empty()) return std::nullopt;
  return models.front().id;
}

std::vector<ProviderCatalogModel> order_catalog_models(
    std::string_view model_id, const std::vector<ProviderCatalogModel>& models) {
  std::vector<ProviderCatalogModel> ordered;
  auto chosen =
      std::ranges::find_if(models, [&](const auto& m) { return same_id(m.id, model_id); });
  if (chosen != models.end()) {
    ordered.push_back(*chosen);
  } else {
    ordered.push_back(ProviderCatalogModel{std::string(model_id), {}, {}, {}, {}});
  }
  for (const auto& model : models) {
    if (std::ranges::any_of(ordered, [&](const auto& m) { return same_id(m.id, model.id); })) {
      continue;
    }
    ordered.push_back(model);
  }
  return ordered;
}

void set_runtime_model(agent::SessionRuntime& runtime, const std::string& model_id) {
  runtime.model = model_id;
  runtime.profile.model = model_id;
  agent::set_config_arg(runtime.profile.config_args, "model", agent::toml_string(model_id));
}

void drop_catalog_config_override(agent::SessionRuntime& runtime) {
  std::erase_if(runtime.config_overrides, [](const auto& pair) {
    return text::trim_white_space(pair.first) == "model_catalog_json";
  });
}

}  // namespace zazava::providers
