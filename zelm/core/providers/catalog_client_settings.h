#pragma once

// Settings of the DadeZE-compatible client that serves a catalogue supplier,
// and the helpers that fill them from a provider entry.

#include "zelm/core/providers/provider_catalog.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zelm::providers {

struct CompatibleClientSettings {
  std::string provider_name = "dadeze_like";
  std::uint64_t timeout_secs = 60;
  std::uint32_t max_retries = 3;
  std::optional<std::string> api_key;
  std::optional<std::string> base_url;
  std::map<std::string, std::string> extra_headers;
  bool skip_api_key = false;  // the supplier takes no API key
  std::optional<std::string> model_prefix;
};

// The client settings of a catalogue supplier: `base_url` overrides the
// catalogue's default; a supplier that takes its key in a header of its own
// gets it there and nowhere else; one without authentication needs no key.
CompatibleClientSettings build_catalog_client_settings(const ProviderCatalogEntry& entry,
                                                       std::optional<std::string> api_key,
                                                       std::optional<std::string> base_url);

// Copies the string members of a JSON object into `map` (replacing entries
// of the same name); members of other types are skipped.
// False, and `map` untouched, when `value` is not an object.
bool merge_string_settings(std::map<std::string, std::string>& map,
                           const boost::json::value& value);

}  // namespace zelm::providers
