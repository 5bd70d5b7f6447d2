#include "desktop/settings/app_settings_json.h"

#include "common/json/member_order.h"

namespace zazava::settings {

std::expected<AppSettings, std::string> read_app_settings_json(std::string_view text) {
  return json::from_json<AppSettings>(text);
}

std::expected<AppSettings, std::string> read_app_settings_value(const boost::json::value& value) {
  return json::from_value<AppSettings>(value);
}

std::string app_settings_to_json(const AppSettings& settings) {
  return json::to_json(settings);
}

boost::json::value app_settings_to_value(const AppSettings& settings) {
  auto value = json::to_value(settings);
  json::sort_members(value);
  return value;
}

std::expected<ProviderProfile, std::string> read_provider_profile_value(
    const boost::json::value& value) {
  return json::from_value<ProviderProfile>(value);
}

}  // namespace zazava::settings
