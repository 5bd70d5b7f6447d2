#pragma once
// Gives a session whose supplier speaks Chat Completions (or is DeepSeek's
// Responses API) a model catalog file and points the agent at it, with the
// session's model, context window and auto-compact limit.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/providers/catalog_models.h"

namespace zazava::providers {

// Whether a catalog is made: for a chat supplier, or when a positive window,
// a requested model and a ".wire_api" argument of "chat/completions" meet.
bool should_inject_model_catalog(const agent::ConfigArgs& args,
                                 const std::optional<std::string>& requested_model,
                                 const std::optional<std::uint64_t>& configured_window,
                                 bool chat_supplier);

// Sets the runtime's window and the "model_context_window" and
// "model_auto_compact_token_limit" arguments for the chosen model.
void apply_catalog_context_window(agent::SessionRuntime& runtime,
                                  const std::optional<std::string>& requested_model,
                                  const std::string& model_id,
                                  const std::vector<ProviderCatalogModel>& models);

// Runs after route resolution (and the Zelm profile preparation, which
// supplies `context`), before the agent starts. A supplier that cannot be
// asked for its models is logged and the catalog is built without its list.
boost::asio::awaitable<std::expected<void, std::string>> inject_provider_model_catalog(
    std::filesystem::path catalog_dir, std::optional<app_state::SupplierDefinition> supplier,
    std::optional<ManagedCatalogContext> context, agent::SessionRuntime& runtime,
    boost::asio::any_io_executor blocking);

}  // namespace zazava::providers
