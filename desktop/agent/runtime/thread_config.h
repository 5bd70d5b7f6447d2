#pragma once
// The `config` member of "thread/start", "thread/resume" and "thread/fork":
// dotted agent configuration keys built from the session runtime and the
// program's fixed policies (features, multi-agent hints, MCP servers, skill
// switches, the managed gateway's signed request context).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/mcp_server_store_record.h"
#include "desktop/app_state_db/thread_store_records.h"

namespace zazava::agent {

struct ThreadConfigInputs {
  ThreadConfigInputs(const SessionRuntime& runtime_in, bool apply_model_settings)
      : runtime(runtime_in), apply_runtime_model_settings(apply_model_settings) {}

  const SessionRuntime& runtime;
  // Thread start always; resume, fork and side conversations when they
  // apply the runtime's model to the thread.
  bool apply_runtime_model_settings = false;
  std::optional<std::string> workspace_id;
  std::optional<std::string> thread_id;
  const std::vector<app_state::McpServerEntry>* mcp_servers = nullptr;
  const std::vector<app_state::WorkspaceSkillSettings>* skill_settings = nullptr;
  // Problems of an MCP entry's configuration for its transport (the MCP
  // store's check); entries with a problem are left out.
  std::function<std::optional<std::string>(const boost::json::object&)> check_mcp_transport_keys;
  // Writes the DevTools MCP server entry when it applies (browser tools).
  std::function<void(boost::json::object&)> add_devtools_mcp_server;
};

// "true"/"false" (any case) as booleans, a signed 64-bit decimal as an
// integer, anything else as text.
boost::json::value typed_config_value(std::string_view text);

bool is_runtime_managed_config_key(std::string_view key);
// A provider member of the runtime's overrides ("model_providers.P.field").
std::optional<std::string> provider_config_value(const SessionRuntime& runtime,
                                                 std::string_view provider_id,
                                                 std::string_view field);
// The supplier token the agent reads through the provider's env_key.
std::optional<std::string> provider_bearer_token(const SessionRuntime& runtime,
                                                 std::string_view provider_id);
std::vector<std::string> runtime_model_provider_ids(const SessionRuntime& runtime);
bool is_loopback_http_url(std::string_view url);
bool is_managed_gateway_loopback_runtime(const SessionRuntime& runtime);
void enable_permission_request_features(boost::json::object& config);
void disable_skill_by_name(boost::json::array& skills, std::string_view name);

std::optional<boost::json::object> build_thread_config(const ThreadConfigInputs& inputs);

}  // namespace zazava::agent
