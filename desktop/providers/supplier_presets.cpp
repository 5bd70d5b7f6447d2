#include "desktop/providers/supplier_presets.h"

#include "common/json/record.h"
#include "common/text/unicode_text.h"

namespace zazava::providers {
namespace {

constexpr std::string_view kPresetText =
#include "desktop/providers/supplier_presets_text.inc"
    ;

const boost::json::value& preset_catalog() {
  static const boost::json::value catalog = [] {
    auto parsed = json::parse(kPresetText);
    if (!parsed)
      return boost::json::value(boost::json::object{{"providers", boost::json::array()}});
    return std::move(*parsed);
  }();
  return catalog;
}

std::string normalize(std::string_view type) {
  return text::to_ascii_lower(text::trim_white_space(type));
}

}  // namespace

std::string_view supplier_preset_catalog_text() {
  return kPresetText;
}

const boost::json::object* find_supplier_preset(std::optional<std::string_view> provider_type) {
  if (!provider_type) return nullptr;
  const std::string wanted = normalize(*provider_type);
  if (wanted.empty()) return nullptr;
  const auto* root = preset_catalog().if_object();
  const auto* providers = root ? root->if_contains("providers") : nullptr;
  if (providers == nullptr || !providers->is_array()) return nullptr;
  for (const auto& preset : providers->get_array()) {
    const auto* object = preset.if_object();
    const auto* value = object ? object->if_contains("value") : nullptr;
    if (value == nullptr || !value->is_string()) continue;
    const std::string candidate = normalize(value->get_string());
    if (!candidate.empty() && candidate == wanted) return object;
  }
  return nullptr;
}

}  // namespace zazava::providers
