#pragma once
// The built-in catalog of supplier presets, by provider type: default
// models, the sub-agent's preferred model and the models' capabilities.

#include <optional>
#include <string_view>

#include <boost/json/object.hpp>

namespace zazava::providers {

// The built-in document as text (the front end carries the same document).
std::string_view supplier_preset_catalog_text();

// The first preset whose `value` equals the trimmed, ASCII-lower-cased
// provider type; none for a blank type or an unknown one.
const boost::json::object* find_supplier_preset(std::optional<std::string_view> provider_type);

}  // namespace zazava::providers
