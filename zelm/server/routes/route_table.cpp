#include "zelm/server/routes/route_table.h"

#include "zelm/core/errors/error_response.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/routes/health.h"

#include <fmt/format.h>

namespace zelm::server {

namespace net = zazava::net;
using net::http::verb;

namespace {

struct RouteSpec {
  verb method;
  const char* path;  // below the scope
  const char* handler;
};

struct ScopeSpec {
  const char* prefix;
  std::vector<RouteSpec> routes;
};

const ScopeSpec kAuth = {"/auth",
                         {{verb::post, "/register", "register_handler"},
                          {verb::post, "/login", "login_handler"},
                          {verb::post, "/logout", "logout_handler"},
                          {verb::post, "/refresh", "refresh_token_handler"},
                          {verb::post, "/forgot-password", "forgot_password_handler"},
                          {verb::post, "/reset-password", "reset_password_handler"},
                          {verb::post, "/verify-email", "verify_email_handler"},
                          {verb::post, "/change-password", "change_password_handler"},
                          {verb::get, "/me", "current_user_handler"}}};

const ScopeSpec kKeys = {"/v1/keys",
                         {{verb::post, "", "create_key_handler"},
                          {verb::get, "", "list_keys_handler"},
                          {verb::post, "/verify", "verify_key_handler"},
                          {verb::get, "/{id}", "get_key_handler"},
                          {verb::put, "/{id}", "update_key_handler"},
                          {verb::delete_, "/{id}", "revoke_key_handler"},
                          {verb::post, "/{id}/rotate", "rotate_key_handler"},
                          {verb::get, "/{id}/usage", "key_usage_handler"}}};

const ScopeSpec kTeams = {
    "/v1/teams",
    {{verb::post, "", "create_team_handler"},
     {verb::get, "", "list_teams_handler"},
     {verb::get, "/{id}", "get_team_handler"},
     {verb::put, "/{id}", "update_team_handler"},
     {verb::delete_, "/{id}", "delete_team_handler"},
     {verb::post, "/{id}/members", "add_team_member_handler"},
     {verb::get, "/{id}/members", "list_team_members_handler"},
     {verb::delete_, "/{id}/members/{user_id}", "remove_team_member_handler"},
     {verb::put, "/{id}/members/{user_id}/role", "update_member_role_handler"},
     {verb::get, "/{id}/usage", "team_usage_handler"}}};

const ScopeSpec kBudget = {
    "/v1/budget",
    {{verb::post, "/providers", "set_provider_budget_handler"},
     {verb::get, "/providers", "list_provider_budgets_handler"},
     {verb::get, "/providers/{name}", "get_provider_budget_handler"},
     {verb::delete_, "/providers/{name}", "delete_provider_budget_handler"},
     {verb::post, "/providers/{name}/reset", "reset_provider_budget_handler"},
     {verb::post, "/models", "set_model_budget_handler"},
     {verb::get, "/models", "list_model_budgets_handler"},
     {verb::get, "/models/{name}", "get_model_budget_handler"},
     {verb::delete_, "/models/{name}", "delete_model_budget_handler"},
     {verb::post, "/models/{name}/reset", "reset_model_budget_handler"},
     {verb::get, "/summary", "budget_summary_handler"}}};

const ScopeSpec kZazavaAdmin = {"/admin",
                                {{verb::get, "/health", "admin_health_handler"},
                                 {verb::get, "/request-logs", "request_logs_handler"},
                                 {verb::post, "/shutdown", "admin_shutdown_handler"},
                                 {verb::post, "/targets", "register_targets_handler"},
                                 {verb::post, "/targets/validate", "validate_target_handler"},
                                 {verb::delete_, "/targets/{target_id}", "delete_target_handler"}}};

const ScopeSpec kZazavaTarget = {"/{target_id}/v1",
                                 {{verb::get, "/models", "target_models_handler"},
                                  {verb::post, "/responses", "target_responses_handler"}}};

const ScopeSpec kPricing = {"/v1/pricing",
                            {{verb::post, "/refresh", "refresh_pricing_handler"},
                             {verb::get, "/stats", "pricing_stats_handler"},
                             {verb::get, "/model/{model_name}", "model_pricing_handler"},
                             {verb::post, "/calculate", "calculate_cost_handler"}}};

const ScopeSpec kAi = {"/v1",
                       {{verb::post, "/chat/completions", "chat_completions_handler"},
                        {verb::post, "/responses", "responses_handler"},
                        {verb::post, "/embeddings", "embeddings_handler"},
                        {verb::post, "/batches", "create_batch_handler"},
                        {verb::get, "/batches", "list_batches_handler"},
                        {verb::get, "/batches/{batch_id}", "get_batch_handler"},
                        {verb::post, "/batches/{batch_id}/cancel", "cancel_batch_handler"},
                        {verb::post, "/images/generations", "image_generation_handler"},
                        {verb::get, "/models", "list_models_handler"},
                        {verb::get, "/models/{model_id}", "get_model_handler"},
                        {verb::post, "/audio/transcriptions", "audio_transcriptions_handler"},
                        {verb::post, "/audio/translations", "audio_translations_handler"},
                        {verb::post, "/audio/speech", "audio_speech_handler"}}};

net::Handler not_available(std::string route) {
  return [route = std::move(route)](net::RequestContext&) -> boost::asio::awaitable<net::Outcome> {
    auto response = gateway_error_response(GatewayError(GatewayError::NotImplemented{
        fmt::format("{} is not available in this build of the gateway", route)}));
    co_return net::Response{std::move(response), nullptr, nullptr};
  };
}

void add_scope(net::Scope& scope, const ScopeSpec& spec, const std::string& full_prefix,
               const HandlerTable& handlers) {
  for (const auto& route : spec.routes) {
    net::Handler handler;
    for (const auto& [name, given] : handlers) {
      if (name == route.handler) handler = given;
    }
    if (!handler) {
      handler = not_available(
          fmt::format("{} {}{}", net::http::to_string(route.method), full_prefix, route.path));
    }
    scope.route(route.method, route.path, std::move(handler));
  }
}

}  // namespace

void configure_routes(net::Router& router, std::shared_ptr<GatewayAppState> state,
                      const HandlerTable& handlers) {
  add_health_scope(router, state);
  add_root_status_routes(router, state);
  add_scope(router.scope(kAuth.prefix), kAuth, kAuth.prefix, handlers);
  add_scope(router.scope(kKeys.prefix), kKeys, kKeys.prefix, handlers);
  add_scope(router.scope(kTeams.prefix), kTeams, kTeams.prefix, handlers);
  add_scope(router.scope(kBudget.prefix), kBudget, kBudget.prefix, handlers);
  auto& zazava = router.scope("/zazava");
  add_scope(zazava.scope(kZazavaAdmin.prefix), kZazavaAdmin, "/zazava/admin", handlers);
  add_scope(zazava.scope(kZazavaTarget.prefix), kZazavaTarget, "/zazava/{target_id}/v1", handlers);
  add_scope(router.scope(kPricing.prefix), kPricing, kPricing.prefix, handlers);
  add_scope(router.scope(kAi.prefix), kAi, kAi.prefix, handlers);
}

std::vector<std::string> route_table_listing() {
  std::vector<std::string> lines = {"GET /health health_handler",
                                    "GET /health/detailed detailed_health_handler",
                                    "GET /status system_status_handler",
                                    "GET /version version_handler", "GET /metrics metrics_handler"};
  const auto add = [&](const ScopeSpec& spec, const std::string& prefix) {
    for (const auto& route : spec.routes) {
      lines.push_back(fmt::format("{} {}{} {}", net::http::to_string(route.method), prefix,
                                  route.path, route.handler));
    }
  };
  add(kAuth, kAuth.prefix);
  add(kKeys, kKeys.prefix);
  add(kTeams, kTeams.prefix);
  add(kBudget, kBudget.prefix);
  add(kZazavaAdmin, "/zazava/admin");
  add(kZazavaTarget, "/zazava/{target_id}/v1");
  add(kPricing, kPricing.prefix);
  add(kAi, kAi.prefix);
  return lines;
}

}  // namespace zelm::server
