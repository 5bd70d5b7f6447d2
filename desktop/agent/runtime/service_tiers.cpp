#include "desktop/agent/runtime/service_tiers.h"

#include <boost/json/parse.hpp>

#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"
#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/runtime_model_catalog.h"

namespace zazava::agent {
namespace {

const boost::json::value* first_of(const boost::json::object& entry, std::string_view a,
                                   std::string_view b) {
  if (const auto* value = entry.if_contains(a)) return value;
  return entry.if_contains(b);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

}  // namespace

bool is_fast_tier_name(const boost::json::value& value) {
  if (!value.is_string()) return false;
  const std::string name = text::to_ascii_lower(text::trim_white_space(value.get_string()));
  return name == "fast" || name == "priority";
}

bool model_entry_supports_fast_tier(const boost::json::object& entry) {
  if (const auto* tiers = first_of(entry, "service_tiers", "serviceTiers");
      tiers && tiers->is_array()) {
    for (const auto& tier : tiers->get_array()) {
      if (!tier.is_object()) continue;
      const auto& object = tier.get_object();
      for (std::string_view key : {"id", "name"}) {
        if (const auto* v = object.if_contains(key); v && is_fast_tier_name(*v)) return true;
      }
    }
  }
  if (const auto* extra = first_of(entry, "additional_speed_tiers", "additionalSpeedTiers");
      extra && extra->is_array()) {
    for (const auto& tier : extra->get_array()) {
      if (is_fast_tier_name(tier)) return true;
    }
  }
  const auto* fallback = first_of(entry, "default_service_tier", "defaultServiceTier");
  return fallback != nullptr && is_fast_tier_name(*fallback);
}

FastTierSupport builtin_fast_tier_support(std::string_view model) {
  const std::string id = text::to_ascii_lower(text::trim_white_space(model));
  if (id == "dadeze.gpt-5.6-terra" || id == "dadeze.gpt-5.6-luna" || id == "dadeze.gpt-5.6-sol") {
    return FastTierSupport::no;
  }
  if (const auto* entry = find_runtime_model_catalog_entry(id)) {
    return entry->supports_fast_service_tier ? FastTierSupport::yes : FastTierSupport::no;
  }
  return FastTierSupport::unlisted;
}

bool model_catalog_supports_fast_tier(std::string_view service_tier, const SessionRuntime& runtime,
                                      const std::optional<std::string>& model) {
  const std::string tier = text::to_ascii_lower(text::trim_white_space(service_tier));
  if (tier.empty()) return false;
  if (tier != "fast") return true;
  const std::optional<std::string>& chosen = model ? model : runtime.model;
  if (!chosen) return true;
  const std::string_view wanted = text::trim_white_space(*chosen);
  if (!wanted.empty()) {
    if (auto path = config_arg_value(runtime.profile.config_args, "model_catalog_json")) {
      auto text = read_regular_file(*path, kModelCatalogFileLimit);
      boost::system::error_code ec;
      auto catalog = text ? boost::json::parse(*text, ec) : boost::json::value();
      const auto* models =
          !ec && catalog.is_object() ? catalog.get_object().if_contains("models") : nullptr;
      if (models != nullptr && models->is_array() && !models->get_array().empty()) {
        for (const auto& entry : models->get_array()) {
          if (!entry.is_object()) continue;
          for (std::string_view key : {"slug", "id", "model"}) {
            const auto* name = entry.get_object().if_contains(key);
            if (name && name->is_string() &&
                equals_ignoring_ascii_case(name->get_string(), wanted)) {
              return model_entry_supports_fast_tier(entry.get_object());
            }
          }
        }
      }
    }
  }
  return builtin_fast_tier_support(*chosen) != FastTierSupport::no;
}

std::optional<std::string> lowercase_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return text::to_ascii_lower(trimmed);
}

std::optional<std::string> resolve_lowercase_override(
    const std::optional<std::string>& explicit_text, const std::optional<std::string>& fallback,
    bool explicit_mark) {
  if (auto chosen = lowercase_trimmed(explicit_text)) return chosen;
  if (explicit_mark) return std::nullopt;
  return lowercase_trimmed(fallback);
}

}  // namespace zazava::agent
