#include "desktop/app_state_db/murrel_status_text.h"

#include <algorithm>

#include <fmt/format.h>

namespace zazava::app_state {

std::string murrel_binding_status_text(const std::vector<StatusTab>& tabs,
                                       const std::optional<std::string>& active_tab_id,
                                       const MurrelBindingState& binding) {
  std::string active_line = "当前 active tab: 无";
  if (active_tab_id) {
    auto active = std::find_if(tabs.begin(), tabs.end(),
                               [&](const StatusTab& tab) { return tab.id == *active_tab_id; });
    if (active != tabs.end()) {
      active_line =
          fmt::format("当前 active tab: {}. {}", active - tabs.begin() + 1, active->label);
    }
  }
  std::string binding_line = "当前 Murrel 绑定: 隐藏默认 thread";
  if (binding.mode == "boundThread") {
    std::string target = "已绑定线程";
    if (binding.thread_id) {
      auto shown = std::find_if(tabs.begin(), tabs.end(), [&](const StatusTab& tab) {
        return tab.thread_id == binding.thread_id;
      });
      if (shown != tabs.end()) target = shown->label;
    }
    binding_line = "当前 Murrel 绑定: " + target;
  }
  return active_line + "\n" + binding_line;
}

}  // namespace zazava::app_state
