#include "desktop/app_state_db/mobile_review_records.h"

#include <fmt/format.h>

namespace zazava::app_state {

std::expected<void, std::string> check_mobile_review_state(const MobileReviewState& state) {
  if (state.version != kMobileReviewStateVersion) {
    return std::unexpected(std::string("review state version must be 1"));
  }
  if (state.files.size() > kMaxMobileReviewFiles) {
    return std::unexpected(fmt::format("review state exceeds {} files", kMaxMobileReviewFiles));
  }
  for (const auto& [name, file] : state.files) {
    if (name != file.key) {
      return std::unexpected(std::string("review state file keys must match their entries"));
    }
  }
  return {};
}

}  // namespace zazava::app_state
