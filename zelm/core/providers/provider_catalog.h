#pragma once

#include <optional>
#include <string_view>

namespace zelm::providers {

// How a catalogue supplier takes its API key.
enum class CatalogAuthStyle { kBearer, kHeader, kNone };

// One DadeZE-compatible supplier known by name alone.
struct ProviderCatalogEntry {
  CatalogAuthStyle auth_style = CatalogAuthStyle::kBearer;
  std::string_view auth_header;  // kHeader only
  std::string_view name;
  std::string_view display_name;
  std::string_view default_base_url;
  std::string_view api_key_env;  // empty for suppliers without a key
  std::optional<std::string_view> model_prefix;
  bool skip_api_key = false;
};

// The entry named exactly `name` (callers lower-case first), or none.
const ProviderCatalogEntry* lookup_provider_catalog(std::string_view name);

}  // namespace zelm::providers
