#pragma once

// The built-in provider presets of the Zelm settings: per provider type a
// label, a declared capability and, in "settings", the capability objects
// the capability resolution reads (defaultModelCapability, and where a
// provider's models differ, modelCapabilities). Parsed once, on first use.

#include <boost/json/value.hpp>

namespace zazava::zelm_client {

// {"version": 1, "providers": [...]}; {"providers": []} should the built-in
// text ever fail to parse.
const boost::json::value& zelm_provider_presets();

}  // namespace zazava::zelm_client
