#pragma once

// The JSON forms of the settings record.
//
// Readers accept an object (members by exact key, unknown keys skipped with
// their values, a key given twice refused, absent keys at their absent-key
// values) or an array holding the fields by position (a shorter array takes
// absent-key values for the rest). The first error fails the whole read with
// the reader's text: "invalid type: null, expected a string", "duplicate
// field `wrapTabs`", "invalid value: integer `70000`, expected u16", ...
//
// From text, errors end in " at line L column C" and an array longer than 75
// fails with "trailing characters". From a parsed value, object members are
// visited in ascending byte order of their names, and an over-long array
// fails with "invalid length N, expected fewer elements in array".

#include <expected>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "desktop/settings/app_settings.h"

namespace zazava::settings {

// The stored document `app_settings` and the older settings file.
std::expected<AppSettings, std::string> read_app_settings_json(std::string_view text);

// The `settings` argument of the settings commands and the settings document
// of an imported data package. Anything but an object or an array fails with
// "invalid type: ..., expected struct AppSettings".
std::expected<AppSettings, std::string> read_app_settings_value(const boost::json::value& value);

// Compact JSON text: all 75 members in field order, absent values as null,
// floats in their shortest form ("1.0", "0.96", "1e+16"), non-finite floats
// as null. The stored document, command results and event payloads.
std::string app_settings_to_json(const AppSettings& settings);

// The same members as a JSON value whose objects list their members in
// ascending byte order of the names, at every depth.
boost::json::value app_settings_to_value(const AppSettings& settings);

// One launch profile from a parsed value (object or 2-10 element array).
std::expected<ProviderProfile, std::string> read_provider_profile_value(
    const boost::json::value& value);

}  // namespace zazava::settings
