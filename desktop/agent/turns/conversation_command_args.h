#pragma once
// The argument records of the thread and turn commands: their fields are the
// commands' keys in the catalogue's order.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "common/json/record.h"

namespace zazava::agent::commands {

using Text = std::optional<std::string>;

struct ThreadRouteArgs {
  std::string workspace_id;
  std::string thread_id;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct StartThreadArgs {
  std::string workspace_id;
  Text profile_id, supplier_id, real_provider_override, access_mode, session_profile_id;
  std::optional<std::vector<std::string>> environment_profile_ids;
};
struct ResumeThreadArgs {
  std::string workspace_id;
  std::string thread_id;
  Text profile_id, supplier_id, real_provider_override, access_mode, session_profile_id, cwd;
};
struct ResolveThreadImportArgs {
  std::string thread_id;
  Text profile_id;
};
struct ListThreadsArgs {
  std::string workspace_id;
  Text cursor;
  std::optional<std::uint32_t> limit;
  Text profile_id;
};
struct ListThreadItemsArgs {
  std::string workspace_id;
  std::string thread_id;
  Text turn_id, cursor;
  std::optional<std::uint32_t> limit;
  Text sort_direction;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct ListThreadTurnsArgs {
  std::string workspace_id;
  std::string thread_id;
  Text cursor;
  std::optional<std::uint32_t> limit;
  Text sort_direction, items_view;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct SearchThreadOccurrencesArgs {
  std::string workspace_id;
  std::string thread_id;
  std::string search_term;
  Text cursor;
  std::optional<std::uint32_t> limit;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct RenameThreadArgs {
  std::string workspace_id;
  std::string thread_id;
  std::string name;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct SendUserMessageArgs {
  std::string workspace_id;
  std::string thread_id;
  std::string text;
  std::optional<std::vector<boost::json::object>> input_items;
  Text model;
  std::optional<bool> model_override_explicit;
  Text effort, service_tier;
  std::optional<bool> service_tier_explicit;
  std::optional<boost::json::value> collaboration_mode;
  Text personality, access_mode;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
  Text ingress_source, source_message_id;
};
struct TurnSteerArgs {
  std::string workspace_id;
  std::string thread_id;
  std::string turn_id;
  std::string text;
  std::optional<std::vector<boost::json::object>> input_items;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct TurnInterruptArgs {
  std::string workspace_id;
  std::string thread_id;
  std::string turn_id;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct RespondToServerRequestArgs {
  std::string workspace_id;
  boost::json::value request_id;
  boost::json::value result;
  Text thread_id;
  Text profile_id, supplier_id, real_provider_override, session_profile_id;
};

}  // namespace zazava::agent::commands

#define ZAZAVA_ROUTE_FIELDS(R)                                                 \
  zazava::json::field("profileId", &R::profile_id),                            \
      zazava::json::field("supplierId", &R::supplier_id),                      \
      zazava::json::field("realProviderOverride", &R::real_provider_override), \
      zazava::json::field("sessionProfileId", &R::session_profile_id)

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::ThreadRouteArgs> {
  using R = zazava::agent::commands::ThreadRouteArgs;
  static constexpr std::string_view name = "ThreadRouteArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id), field("threadId", &R::thread_id),
                 ZAZAVA_ROUTE_FIELDS(R)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::StartThreadArgs> {
  using R = zazava::agent::commands::StartThreadArgs;
  static constexpr std::string_view name = "StartThreadArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id),
                 field("profileId", &R::profile_id),
                 field("supplierId", &R::supplier_id),
                 field("realProviderOverride", &R::real_provider_override),
                 field("accessMode", &R::access_mode),
                 field("sessionProfileId", &R::session_profile_id),
                 field("environmentProfileIds", &R::environment_profile_ids)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::ResumeThreadArgs> {
  using R = zazava::agent::commands::ResumeThreadArgs;
  static constexpr std::string_view name = "ResumeThreadArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id),
                 field("threadId", &R::thread_id),
                 field("profileId", &R::profile_id),
                 field("supplierId", &R::supplier_id),
                 field("realProviderOverride", &R::real_provider_override),
                 field("accessMode", &R::access_mode),
                 field("sessionProfileId", &R::session_profile_id),
                 field("cwd", &R::cwd)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::ResolveThreadImportArgs> {
  using R = zazava::agent::commands::ResolveThreadImportArgs;
  static constexpr std::string_view name = "ResolveThreadImportArgs";
  static constexpr auto fields =
      std::tuple{field("threadId", &R::thread_id), field("profileId", &R::profile_id)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::ListThreadsArgs> {
  using R = zazava::agent::commands::ListThreadsArgs;
  static constexpr std::string_view name = "ListThreadsArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id), field("cursor", &R::cursor),
                 field("limit", &R::limit), field("profileId", &R::profile_id)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::ListThreadItemsArgs> {
  using R = zazava::agent::commands::ListThreadItemsArgs;
  static constexpr std::string_view name = "ListThreadItemsArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &R::workspace_id),
                                            field("threadId", &R::thread_id),
                                            field("turnId", &R::turn_id),
                                            field("cursor", &R::cursor),
                                            field("limit", &R::limit),
                                            field("sortDirection", &R::sort_direction),
                                            ZAZAVA_ROUTE_FIELDS(R)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::ListThreadTurnsArgs> {
  using R = zazava::agent::commands::ListThreadTurnsArgs;
  static constexpr std::string_view name = "ListThreadTurnsArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &R::workspace_id),
                                            field("threadId", &R::thread_id),
                                            field("cursor", &R::cursor),
                                            field("limit", &R::limit),
                                            field("sortDirection", &R::sort_direction),
                                            field("itemsView", &R::items_view),
                                            ZAZAVA_ROUTE_FIELDS(R)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::SearchThreadOccurrencesArgs> {
  using R = zazava::agent::commands::SearchThreadOccurrencesArgs;
  static constexpr std::string_view name = "SearchThreadOccurrencesArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &R::workspace_id),
                                            field("threadId", &R::thread_id),
                                            field("searchTerm", &R::search_term),
                                            field("cursor", &R::cursor),
                                            field("limit", &R::limit),
                                            ZAZAVA_ROUTE_FIELDS(R)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::RenameThreadArgs> {
  using R = zazava::agent::commands::RenameThreadArgs;
  static constexpr std::string_view name = "RenameThreadArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id), field("threadId", &R::thread_id),
                 field("name", &R::name), ZAZAVA_ROUTE_FIELDS(R)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::SendUserMessageArgs> {
  using R = zazava::agent::commands::SendUserMessageArgs;
  static constexpr std::string_view name = "SendUserMessageArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id),
                 field("threadId", &R::thread_id),
                 field("text", &R::text),
                 field("inputItems", &R::input_items),
                 field("model", &R::model),
                 field("modelOverrideExplicit", &R::model_override_explicit),
                 field("effort", &R::effort),
                 field("serviceTier", &R::service_tier),
                 field("serviceTierExplicit", &R::service_tier_explicit),
                 field("collaborationMode", &R::collaboration_mode),
                 field("personality", &R::personality),
                 field("accessMode", &R::access_mode),
                 ZAZAVA_ROUTE_FIELDS(R),
                 field("ingressSource", &R::ingress_source),
                 field("sourceMessageId", &R::source_message_id)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::TurnSteerArgs> {
  using R = zazava::agent::commands::TurnSteerArgs;
  static constexpr std::string_view name = "TurnSteerArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id), field("threadId", &R::thread_id),
                 field("turnId", &R::turn_id),           field("text", &R::text),
                 field("inputItems", &R::input_items),   ZAZAVA_ROUTE_FIELDS(R)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::TurnInterruptArgs> {
  using R = zazava::agent::commands::TurnInterruptArgs;
  static constexpr std::string_view name = "TurnInterruptArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id), field("threadId", &R::thread_id),
                 field("turnId", &R::turn_id), ZAZAVA_ROUTE_FIELDS(R)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::commands::RespondToServerRequestArgs> {
  using R = zazava::agent::commands::RespondToServerRequestArgs;
  static constexpr std::string_view name = "RespondToServerRequestArgs";
  static constexpr auto fields = std::tuple{
      field("workspaceId", &R::workspace_id), field("requestId", &R::request_id),
      field("result", &R::result), field("threadId", &R::thread_id), ZAZAVA_ROUTE_FIELDS(R)};
};

#undef ZAZAVA_ROUTE_FIELDS
