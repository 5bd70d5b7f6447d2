#include "zelm/core/providers/catalog_client_settings.h"

namespace zelm::providers {

CompatibleClientSettings build_catalog_client_settings(const ProviderCatalogEntry& entry,
                                                       std::optional<std::string> api_key,
                                                       std::optional<std::string> base_url) {
  CompatibleClientSettings settings;
  settings.base_url = base_url ? std::move(*base_url) : std::string(entry.default_base_url);
  settings.api_key = std::move(api_key);
  settings.provider_name = std::string(entry.name);
  settings.skip_api_key = entry.skip_api_key;
  if (entry.model_prefix) settings.model_prefix = std::string(*entry.model_prefix);
  switch (entry.auth_style) {
    case CatalogAuthStyle::kBearer:
      break;
    case CatalogAuthStyle::kHeader:
      if (settings.api_key) {
        settings.extra_headers.insert_or_assign(std::string(entry.auth_header),
                                                std::move(*settings.api_key));
        settings.api_key.reset();
      }
      break;
    case CatalogAuthStyle::kNone:
      settings.skip_api_key = true;
      break;
  }
  return settings;
}

bool merge_string_settings(std::map<std::string, std::string>& map,
                           const boost::json::value& value) {
  const auto* object = value.if_object();
  if (object == nullptr) return false;
  // Member names are unique, so the order of the copies does not matter.
  for (const auto& member : *object) {
    if (const auto* text = member.value().if_string()) {
      map.insert_or_assign(std::string(member.key()), std::string(*text));
    }
  }
  return true;
}

}  // namespace zelm::providers
