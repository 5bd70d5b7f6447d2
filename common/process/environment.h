#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::process {

// The environment handed to a child, name -> value. Kept sorted so that a
// child's environment is deterministic (logs, tests).
using Environment = std::map<std::string, std::string, std::less<>>;

// A copy of this process's environment.
Environment current_environment();

// Removes every variable whose name begins with "ZAZAVA_" except the names in
// `keep`. Shells and agent tools get no tokens of ours they do not need.
void strip_zazava_variables(Environment& env, const std::vector<std::string>& keep = {});

// "NAME=value" strings in the order of the map, as execve wants them.
std::vector<std::string> to_envp_strings(const Environment& env);

// Reads one variable of this process's environment.
std::optional<std::string> get_env(const char* name);

}  // namespace zazava::process
