#include "desktop/providers/provider_records.h"

namespace zazava::providers {

ProviderProfile default_codex_profile() {
  ProviderProfile profile;
  profile.id = "__default__";
  profile.label = "Default Codex";
  profile.description = "Use the plain codex runtime without imported launcher overrides.";
  return profile;
}

}  // namespace zazava::providers
