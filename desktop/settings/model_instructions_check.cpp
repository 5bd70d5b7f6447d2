#include "desktop/settings/model_instructions_check.h"

#include <algorithm>

#include "common/text/unicode_text.h"

namespace zazava::settings {

std::expected<void, std::string> sync_model_instructions_settings(
    const std::optional<std::string>& instructions,
    const util::Guarded<std::optional<std::string>>& load_error,
    const util::Guarded<app_state::ModelInstructionsThreadStore>& store) {
  if (instructions && !text::trim_white_space(*instructions).empty()) return {};
  if (auto error = load_error.copy()) return std::unexpected(std::move(*error));
  const auto entries = store.copy().entries;
  if (std::ranges::any_of(entries, &app_state::ThreadSwitchEntry::enabled)) {
    return std::unexpected(std::string(kVantorClearRefused));
  }
  return {};
}

}  // namespace zazava::settings
