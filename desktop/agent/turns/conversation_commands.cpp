#include "desktop/agent/turns/conversation_commands.h"

#include "desktop/agent/threads/thread_actions.h"
#include "desktop/agent/threads/thread_history_pages.h"
#include "desktop/agent/threads/thread_import.h"
#include "desktop/agent/threads/thread_listing.h"
#include "desktop/agent/threads/thread_names.h"
#include "desktop/agent/threads/thread_resume.h"
#include "desktop/agent/threads/thread_start.h"
#include "desktop/agent/turns/conversation_command_args.h"
#include "desktop/agent/turns/turn_controls.h"
#include "desktop/agent/turns/user_message.h"

namespace zazava::agent {
namespace {

using bridge::CommandContext;
using bridge::CommandTask;

template <class Args>
RouteRequest route_of(const Args& args) {
  return RouteRequest{args.profile_id, args.supplier_id, args.real_provider_override,
                      args.session_profile_id};
}

std::optional<boost::json::array> items_of(std::optional<std::vector<boost::json::object>> items) {
  if (!items) return std::nullopt;
  boost::json::array array;
  for (auto& item : *items)
    array.push_back(std::move(item));
  return array;
}

std::optional<std::string> window_of(const CommandContext& context) {
  if (context.caller().window_label.empty()) return std::nullopt;
  return context.caller().window_label;
}

void register_thread_commands(bridge::CommandRegistry& registry,
                              std::shared_ptr<ConversationService> service) {
  using namespace commands;
  registry.add<StartThreadArgs>(
      "start_thread", [service](StartThreadArgs args, const CommandContext&) -> CommandTask<> {
        ThreadStartRequest request{
            args.workspace_id,
            RouteRequest{args.profile_id, args.supplier_id, args.real_provider_override,
                         args.session_profile_id},
            args.access_mode, std::nullopt, args.environment_profile_ids};
        co_return co_await start_codex_thread(service->threads(), std::move(request));
      });
  registry.add<ResumeThreadArgs>(
      "resume_thread", [service](ResumeThreadArgs args, const CommandContext&) -> CommandTask<> {
        ThreadResumeRequest request{args.workspace_id, args.thread_id, route_of(args),
                                    args.access_mode, args.cwd};
        co_return co_await resume_thread(service->threads(), std::move(request));
      });
  registry.add<ResolveThreadImportArgs>(
      "resolve_thread_import",
      [service](ResolveThreadImportArgs args,
                const CommandContext&) -> CommandTask<ThreadImportResolution> {
        co_return co_await resolve_thread_import(service->threads(), std::move(args.thread_id),
                                                 std::move(args.profile_id));
      });
  registry.add<ListThreadsArgs>(
      "list_threads", [service](ListThreadsArgs args, const CommandContext&) -> CommandTask<> {
        co_return co_await list_threads(service->threads(), std::move(args.workspace_id),
                                        std::move(args.cursor), args.limit);
      });
  registry.add<ListThreadTurnsArgs>(
      "list_thread_turns",
      [service](ListThreadTurnsArgs args, const CommandContext&) -> CommandTask<> {
        TurnPageRequest page{args.cursor, args.limit, args.sort_direction, args.items_view};
        co_return co_await list_thread_turns(service->threads(), args.workspace_id, args.thread_id,
                                             route_of(args), std::move(page));
      });
  registry.add<ListThreadItemsArgs>(
      "list_thread_items",
      [service](ListThreadItemsArgs args, const CommandContext&) -> CommandTask<> {
        ItemPageRequest page{args.turn_id, args.cursor, args.limit, args.sort_direction};
        co_return co_await list_thread_items(service->threads(), args.workspace_id, args.thread_id,
                                             route_of(args), std::move(page));
      });
  registry.add<SearchThreadOccurrencesArgs>(
      "search_thread_occurrences",
      [service](SearchThreadOccurrencesArgs args, const CommandContext&) -> CommandTask<> {
        SearchPageRequest page{args.search_term, args.cursor, args.limit};
        co_return co_await search_thread_occurrences(
            service->threads(), args.workspace_id, args.thread_id, route_of(args), std::move(page));
      });
  registry.add<ThreadRouteArgs>(
      "read_thread_runtime_status",
      [service](ThreadRouteArgs args, const CommandContext&) -> CommandTask<> {
        co_return co_await read_thread_runtime_status(service->threads(), args.workspace_id,
                                                      args.thread_id, route_of(args));
      });
  registry.add<RenameThreadArgs>(
      "rename_thread",
      [service](RenameThreadArgs args, const CommandContext&) -> CommandTask<std::string> {
        co_return co_await rename_codex_thread(service->threads(), args.workspace_id,
                                               args.thread_id, args.name, route_of(args));
      });
  registry.add<ThreadRouteArgs>(
      "archive_thread", [service](ThreadRouteArgs args, const CommandContext&) -> CommandTask<> {
        co_return co_await archive_thread(service->threads(), args.workspace_id, args.thread_id,
                                          route_of(args));
      });
  registry.add<ThreadRouteArgs>(
      "compact_thread", [service](ThreadRouteArgs args, const CommandContext&) -> CommandTask<> {
        co_return co_await compact_thread(service->threads(), args.workspace_id, args.thread_id,
                                          route_of(args));
      });
  registry.add<ThreadRouteArgs>(
      "unsubscribe_thread",
      [service](ThreadRouteArgs args, const CommandContext&) -> CommandTask<> {
        co_return co_await unsubscribe_thread(service->threads(), args.workspace_id, args.thread_id,
                                              route_of(args));
      });
}

void register_turn_commands(bridge::CommandRegistry& registry,
                            std::shared_ptr<ConversationService> service) {
  using namespace commands;
  registry.add<SendUserMessageArgs>(
      "send_user_message",
      [service](SendUserMessageArgs args, const CommandContext& context) -> CommandTask<> {
        SendUserMessageRequest request;
        request.workspace_id = std::move(args.workspace_id);
        request.thread_id = std::move(args.thread_id);
        request.text = std::move(args.text);
        request.input_items = items_of(std::move(args.input_items));
        request.model = std::move(args.model);
        request.model_override_explicit = args.model_override_explicit;
        request.effort = std::move(args.effort);
        request.service_tier = std::move(args.service_tier);
        request.service_tier_explicit = args.service_tier_explicit;
        request.collaboration_mode = std::move(args.collaboration_mode);
        request.personality = std::move(args.personality);
        request.access_mode = std::move(args.access_mode);
        request.route = RouteRequest{args.profile_id, args.supplier_id, args.real_provider_override,
                                     args.session_profile_id};
        request.ingress_source = std::move(args.ingress_source);
        request.source_message_id = std::move(args.source_message_id);
        request.window_label = window_of(context);
        co_return co_await send_user_message_inner(service->turns(), std::move(request));
      });
  registry.add<TurnSteerArgs>(
      "turn_steer", [service](TurnSteerArgs args, const CommandContext& context) -> CommandTask<> {
        TurnSteerRequest request{args.workspace_id,
                                 args.thread_id,
                                 args.turn_id,
                                 args.text,
                                 items_of(std::move(args.input_items)),
                                 route_of(args),
                                 window_of(context)};
        co_return co_await turn_steer(service->turns(), std::move(request));
      });
  registry.add<TurnInterruptArgs>(
      "turn_interrupt", [service](TurnInterruptArgs args, const CommandContext&) -> CommandTask<> {
        co_return co_await turn_interrupt(service->turns(), args.workspace_id, args.thread_id,
                                          args.turn_id, route_of(args));
      });
  registry.add<RespondToServerRequestArgs>(
      "respond_to_server_request",
      [service](RespondToServerRequestArgs args, const CommandContext&) -> CommandTask<void> {
        co_return co_await respond_to_server_request(
            service->turns(), std::move(args.workspace_id), std::move(args.request_id),
            std::move(args.result), std::move(args.thread_id), route_of(args));
      });
}

}  // namespace

void register_conversation_commands(bridge::CommandRegistry& registry,
                                    std::shared_ptr<ConversationService> service) {
  register_thread_commands(registry, service);
  register_turn_commands(registry, std::move(service));
}

}  // namespace zazava::agent
