#pragma once

// The user's MCP servers (document mcp_server_store), owned by the MCP store
// code of the codex set-up (desktop/codex_setup/mcp_server_store.h); the JSON
// form is fixed here: members in any order or positionally, unknown members
// skipped, a name required, and the config written with its keys sorted.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/object.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/sorted_json_value.h"

namespace zazava::app_state {

struct McpServerEntry {
  std::string name;
  std::optional<std::string> display_name;
  std::optional<std::string> description;
  std::optional<std::string> transport_kind;
  boost::json::object config;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;

  bool operator==(const McpServerEntry&) const = default;
};

struct McpServerStore {
  std::uint32_t version = 1;
  std::vector<McpServerEntry> servers;
  std::uint64_t updated_at = 0;

  bool operator==(const McpServerStore&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::McpServerEntry> {
  using R = zazava::app_state::McpServerEntry;
  static constexpr std::string_view name = "McpServerEntry";
  static constexpr auto fields = std::tuple{
      field("name", &R::name).required(),
      field("displayName", &R::display_name),
      field("description", &R::description),
      field("transportKind", &R::transport_kind),
      field<zazava::app_state::SortedJsonValue<boost::json::object>>("config", &R::config),
      field("createdAt", &R::created_at),
      field("updatedAt", &R::updated_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::McpServerStore> {
  using R = zazava::app_state::McpServerStore;
  static constexpr std::string_view name = "McpServerStore";
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("servers", &R::servers),
                 field("updatedAt", &R::updated_at)};
};
