#pragma once

// The IM bridge's answer to its status command: which chat tab is active in
// the desktop, and where the bridge sends incoming messages. Pure: it reads
// copies of the open tabs and of the bridge's binding.

#include <optional>
#include <string>
#include <vector>

#include "desktop/app_state_db/murrel_records.h"

namespace zazava::app_state {

// What the status text needs of one open chat tab, in display order.
struct StatusTab {
  std::string id;
  std::string label;
  std::optional<std::string> thread_id;
};

// Two lines joined by "\n", without a final line feed.
std::string murrel_binding_status_text(const std::vector<StatusTab>& tabs,
                                       const std::optional<std::string>& active_tab_id,
                                       const MurrelBindingState& binding);

}  // namespace zazava::app_state
