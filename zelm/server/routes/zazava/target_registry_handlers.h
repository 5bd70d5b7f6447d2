#pragma once

// The handlers of the administrative scope /zazava/admin (targets, health,
// request logs, shutdown) and the model listing of the per-target scope,
// by the route table's handler names. Each administrative handler checks
// the administrative token before it reads anything of the body.

#include "common/net/http_types.h"
#include "zelm/server/routes/zazava/registry_services.h"

#include <boost/json/object.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zelm::target_route {

using SharedRegistryServices = std::shared_ptr<const TargetRegistryServices>;

// POST /targets: registers (or replaces) one target.
::zazava::net::Handler make_register_targets_handler(SharedRegistryServices services);
// DELETE /targets/{target_id}: forgets a target and its replayed reasoning.
::zazava::net::Handler make_delete_target_handler(SharedRegistryServices services);
// POST /targets/validate: checks a target and converts a sample request
// without registering anything or calling the supplier.
::zazava::net::Handler make_validate_target_handler(SharedRegistryServices services);
// GET /health, GET /request-logs, POST /shutdown.
::zazava::net::Handler make_admin_health_handler(SharedRegistryServices services);
::zazava::net::Handler make_request_logs_handler(SharedRegistryServices services);
::zazava::net::Handler make_admin_shutdown_handler(SharedRegistryServices services);
// GET /zazava/{target_id}/v1/models.
::zazava::net::Handler make_target_models_handler(SharedRegistryServices services);

std::vector<std::pair<std::string, ::zazava::net::Handler>> make_target_registry_handlers(
    TargetRegistryServices services);

// The six-member summary of a validated request (members sorted by name).
boost::json::object validation_summary(const std::string& target_id, const std::string& model,
                                       const boost::json::object& chat_body);

// How many request-log entries to list for the query's `limit`: 100 when
// absent, 1 for 0, at most 500. An unreadable or repeated `limit` is refused
// with the plain-text reason.
std::expected<std::size_t, std::string> request_log_limit(std::string_view query);

}  // namespace zelm::target_route
