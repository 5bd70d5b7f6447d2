#include "desktop/settings/app_settings.h"

namespace zazava::settings {

AppSettings default_app_settings() {
  AppSettings settings;
  settings.mobile_gateway_lan_preference_initialized = true;
  return settings;
}

}  // namespace zazava::settings
