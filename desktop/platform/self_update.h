#pragma once

#include <string>
#include <vector>

namespace zazava::platform {

// What the self-update facility is configured with.
struct UpdateConfig {
  std::string app_identifier;
  std::string version;
  std::string public_key;
  std::string executable_name;
  std::vector<std::string> managed_items;
  std::string patch_tool_path;
  std::vector<std::string> further_items;
};

// The facility's helper entry, offered every process first. Until the
// facility exists no process is one of its helpers: always false ("not this
// role").
bool run_self_update_helper_entry(const UpdateConfig& config, const std::vector<std::string>& args);

}  // namespace zazava::platform
