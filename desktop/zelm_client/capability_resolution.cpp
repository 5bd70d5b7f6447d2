#include "desktop/zelm_client/capability_resolution.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <limits>

#include "common/text/unicode_text.h"
#include "desktop/providers/catalog_models.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

using Keys = std::initializer_list<std::string_view>;

// The value of the first of `keys` present in `object`, or null.
const boost::json::value* first_present(const boost::json::object& object, Keys keys) {
  for (auto key : keys) {
    if (const auto* value = object.if_contains(key)) return value;
  }
  return nullptr;
}

std::optional<bool> flexible_bool_of(const boost::json::object& object, Keys keys) {
  const auto* value = first_present(object, keys);
  if (value == nullptr) return std::nullopt;
  return parse_flexible_bool(*value);
}

std::optional<std::vector<std::string>> parse_modalities(const boost::json::value& value) {
  std::vector<std::string> items;
  if (value.is_string()) {
    std::string_view rest = value.get_string();
    while (true) {
      const auto comma = rest.find(',');
      const auto piece = text::trim_white_space(rest.substr(0, comma));
      if (!piece.empty()) items.emplace_back(piece);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  } else if (value.is_array()) {
    for (const auto& element : value.get_array()) {
      if (element.is_string()) items.emplace_back(element.get_string());
    }
  } else {
    return std::nullopt;
  }
  // Only "text" and "image", each once, "text" in front when missing.
  return providers::normalize_input_modalities(items);
}

std::optional<std::int64_t> parse_positive_integer(const boost::json::value& value) {
  if (value.is_int64()) {
    return value.get_int64() > 0 ? std::optional(value.get_int64()) : std::nullopt;
  }
  if (value.is_uint64()) {
    // Above the signed range: undeclared, never clamped.
    return std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  std::string digits;
  for (char c : text::trim_white_space(value.get_string())) {
    if (c != '_') digits.push_back(c);
  }
  std::string_view rest = digits;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty() || !std::ranges::all_of(rest, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  if (negative || number <= 0) return std::nullopt;
  return number;
}

std::optional<std::string> parse_reasoning(const boost::json::object& object) {
  if (const auto* reasoning = object.if_contains("reasoning")) {
    if (reasoning->is_string()) {
      auto trimmed = text::trim_white_space(reasoning->get_string());
      if (!trimmed.empty()) return std::string(trimmed);
    }
    if (auto flag = parse_flexible_bool(*reasoning)) {
      return *flag ? "provider_specific" : "none";
    }
  }
  auto flag = flexible_bool_of(
      object, {"supportsReasoning", "supports_reasoning", "supportsThinking", "supports_thinking"});
  if (!flag) return std::nullopt;
  return *flag ? "provider_specific" : "none";
}

const boost::json::value* settings_default(const boost::json::value& settings) {
  if (!settings.is_object()) return nullptr;
  return first_present(settings.get_object(),
                       {"defaultModelCapability", "default_model_capability"});
}

std::optional<ZelmCapabilityDeclaration> declaration_of(const boost::json::value* value) {
  if (value == nullptr) return std::nullopt;
  return parse_zelm_capability_declaration(*value);
}

bool is_override(const app_state::ZelmSupplierSidecarConfig& config) {
  const auto& settings = config.settings;
  if (const auto* flag = settings.if_contains("capabilityOverride");
      flag && flag->is_bool() && flag->get_bool()) {
    return true;
  }
  if (const auto* source = settings.if_contains("capabilitySource");
      source && source->is_string() &&
      (source->get_string() == "override" || source->get_string() == "manual")) {
    return true;
  }
  const auto type = normalize_optional_lowercase(config.provider_type);
  return (type == "dadeze_compatible" || type == "custom") &&
         normalize_multimodal_capability(config.capability) == kCapabilityMultimodal;
}

}  // namespace

bool ZelmCapabilityDeclaration::declares_anything() const {
  return input_modalities || tool_calling || streaming || reasoning || structured_output ||
         supports_url_images || supports_base64_images || context_window;
}

std::optional<bool> parse_flexible_bool(const boost::json::value& value) {
  if (value.is_bool()) return value.get_bool();
  if (!value.is_string()) return std::nullopt;
  const auto folded = text::to_ascii_lower(text::trim_white_space(value.get_string()));
  if (folded == "true" || folded == "yes" || folded == "1") return true;
  if (folded == "false" || folded == "no" || folded == "0") return false;
  return std::nullopt;
}

std::optional<ZelmCapabilityDeclaration> parse_zelm_capability_declaration(
    const boost::json::value& value) {
  if (!value.is_object()) return std::nullopt;
  const auto& object = value.get_object();
  ZelmCapabilityDeclaration declaration;

  if (const auto* modalities =
          first_present(object, {"inputModalities", "input_modalities", "modalities"})) {
    declaration.input_modalities = parse_modalities(*modalities);
  }
  if (!declaration.input_modalities) {
    if (auto vision = flexible_bool_of(object, {"supportsVision", "supports_vision"})) {
      declaration.input_modalities =
          *vision ? std::vector<std::string>{"text", "image"} : std::vector<std::string>{"text"};
    }
  }
  declaration.tool_calling = flexible_bool_of(
      object, {"toolCalling", "tool_calling", "supportsToolCalling", "supports_tool_calling",
               "supportsFunctionCalling", "supports_function_calling"});
  declaration.streaming =
      flexible_bool_of(object, {"streaming", "supportsStreaming", "supports_streaming"});
  declaration.reasoning = parse_reasoning(object);
  declaration.structured_output = flexible_bool_of(
      object, {"structuredOutput", "structured_output", "supportsStructuredOutput",
               "supports_structured_output", "supportsResponseSchema", "supports_response_schema",
               "supportsJsonSchema", "supports_json_schema"});
  declaration.supports_url_images = flexible_bool_of(
      object, {"supportsUrlImages", "supports_url_images", "supportsRemoteImages",
               "supports_remote_images", "supportsImageUrls", "supports_image_urls"});
  declaration.supports_base64_images =
      flexible_bool_of(object, {"supportsBase64Images", "supports_base64_images",
                                "supportsDataUrlImages", "supports_data_url_images"});
  if (const auto* window = first_present(
          object, {"contextWindow", "context_window", "maxContextTokens", "max_context_tokens",
                   "maxInputTokens", "max_input_tokens", "maxModelLen", "max_model_len"})) {
    declaration.context_window = parse_positive_integer(*window);
  }
  if (!declaration.declares_anything()) return std::nullopt;
  return declaration;
}

const boost::json::value* find_model_capability_entry(const boost::json::value& settings,
                                                      const std::optional<std::string>& model) {
  const auto wanted = trim_optional_string(model);
  if (!wanted || !settings.is_object()) return nullptr;
  const auto* entries =
      first_present(settings.get_object(), {"modelCapabilities", "model_capabilities"});
  if (entries == nullptr || !entries->is_object()) return nullptr;
  std::vector<const boost::json::key_value_pair*> sorted;
  for (const auto& member : entries->get_object())
    sorted.push_back(&member);
  std::ranges::sort(sorted, {}, [](const auto* member) { return std::string_view(member->key()); });
  const auto folded = text::to_ascii_lower(*wanted);
  for (const auto* member : sorted) {
    if (text::to_ascii_lower(text::trim_white_space(member->key())) == folded) {
      return &member->value();
    }
  }
  return nullptr;
}

ZelmCapabilityDeclaration merge_capability_declaration(ZelmCapabilityDeclaration base,
                                                       const ZelmCapabilityDeclaration& overlay) {
  if (overlay.input_modalities) base.input_modalities = overlay.input_modalities;
  if (overlay.tool_calling) base.tool_calling = overlay.tool_calling;
  if (overlay.streaming) base.streaming = overlay.streaming;
  if (overlay.reasoning) base.reasoning = overlay.reasoning;
  if (overlay.structured_output) base.structured_output = overlay.structured_output;
  if (overlay.supports_url_images) base.supports_url_images = overlay.supports_url_images;
  if (overlay.supports_base64_images) base.supports_base64_images = overlay.supports_base64_images;
  if (overlay.context_window) base.context_window = overlay.context_window;
  return base;
}

ZelmResolvedCapability resolve_zelm_model_capability(
    const app_state::ZelmRuntimeConfig& runtime, const app_state::ZelmSupplierSidecarConfig& config,
    const std::optional<std::string>& provider_type, const std::optional<std::string>& model) {
  const auto normalized_type = normalize_optional_lowercase(provider_type);
  const auto normalized_model = normalize_optional_lowercase(model);

  ZelmResolvedCapability result;
  result.provider_type = provider_type;
  result.model = model;
  result.unsupported_multimodal_policy = effective_unsupported_multimodal_policy(runtime, config);
  result.verified_at_ms = zelm_supplier_probe_status(config);

  const boost::json::value settings(config.settings);
  boost::json::value preset_settings;
  if (const auto* preset = find_zelm_provider_preset(normalized_type)) {
    if (const auto* found = preset->if_contains("settings")) preset_settings = *found;
  }

  const auto preset_default = declaration_of(settings_default(preset_settings));
  const auto settings_default_declaration = declaration_of(settings_default(settings));
  const auto preset_model =
      declaration_of(find_model_capability_entry(preset_settings, normalized_model));
  const auto settings_model =
      declaration_of(find_model_capability_entry(settings, normalized_model));

  std::optional<std::string_view> source;
  if (settings_model) {
    source = "settings_model";
  } else if (preset_model) {
    source = "preset_model";
  } else if (settings_default_declaration) {
    source = "settings_default";
  } else if (preset_default) {
    source = "preset_default";
  }
  ZelmCapabilityDeclaration merged;
  for (const auto* candidate :
       {&preset_default, &settings_default_declaration, &preset_model, &settings_model}) {
    if (*candidate) merged = merge_capability_declaration(std::move(merged), **candidate);
  }

  if (is_override(config)) {
    result.capability = normalize_multimodal_capability(config.capability);
    result.input_modalities = result.capability == kCapabilityMultimodal
                                  ? std::vector<std::string>{"text", "image"}
                                  : std::vector<std::string>{"text"};
    result.tool_calling = true;
    result.streaming = true;
    result.reasoning = "none";
    result.structured_output = false;
    result.supports_url_images = merged.supports_url_images.value_or(false);
    result.supports_base64_images =
        merged.supports_base64_images.value_or(result.capability == kCapabilityMultimodal);
    result.context_window = merged.context_window;
    result.source = "override";
  } else if (source) {
    result.input_modalities = merged.input_modalities.value_or(std::vector<std::string>{"text"});
    const bool beyond_text = std::ranges::any_of(
        result.input_modalities, [](const std::string& modality) { return modality != "text"; });
    result.capability = beyond_text ? kCapabilityMultimodal : kCapabilityTextOnly;
    result.tool_calling = merged.tool_calling.value_or(false);
    result.streaming = merged.streaming.value_or(true);
    result.reasoning = merged.reasoning.value_or("none");
    result.structured_output = merged.structured_output.value_or(false);
    result.supports_url_images = merged.supports_url_images.value_or(false);
    result.supports_base64_images = merged.supports_base64_images.value_or(false);
    result.context_window = merged.context_window;
    result.source = std::string(*source);
  } else {
    result.warning = std::string(kUnknownCapabilityWarning);
  }
  result.declared_capability = result.capability;
  return result;
}

}  // namespace zazava::zelm_client
