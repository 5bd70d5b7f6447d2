#include "common/process/environment.h"

#include <algorithm>
#include <cstdlib>

extern char** environ;

namespace zazava::process {

namespace {
constexpr std::string_view kZazavaPrefix = "ZAZAVA_";
}

Environment current_environment() {
  Environment env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    auto eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    env.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  return env;
}

void strip_zazava_variables(Environment& env, const std::vector<std::string>& keep) {
  std::erase_if(env, [&](const auto& entry) {
    const std::string& name = entry.first;
    if (!name.starts_with(kZazavaPrefix)) return false;
    return std::find(keep.begin(), keep.end(), name) == keep.end();
  });
}

std::vector<std::string> to_envp_strings(const Environment& env) {
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [name, value] : env)
    out.push_back(name + "=" + value);
  return out;
}

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace zazava::process
