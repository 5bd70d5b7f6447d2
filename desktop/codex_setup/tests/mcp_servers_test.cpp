#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/codex_setup/mcp_server_config.h"
#include "desktop/codex_setup/mcp_server_store.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::codex_setup {
namespace {

namespace bj = boost::json;

bj::object object(std::string_view text) {
  return bj::parse(text).as_object();
}

std::string normalized(std::string_view config, bool enabled_default = true) {
  auto result = normalize_mcp_server_config(object(config), enabled_default);
  return result ? bj::serialize(*result) : "error: " + result.error();
}

TEST(McpServerConfigTest, NormalisesEachKeyAsItsTableSays) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"command":"  npx  "})", R"({"command":"npx","enabled":true})"},
      {R"({"enabled":false})", R"({"enabled":false})"},
      {R"({"command":"x","startup_timeout_sec":30,"tool_timeout_sec":"30","startup_timeout_ms":0.001})",
       R"({"command":"x","enabled":true,"startup_timeout_ms":1E-3,"startup_timeout_sec":3E1})"},
      {R"({"command":"x","args":[" a ","",7," a "],"cwd":" ","env":{" K ":" v ","":"x","N":5,"E":" "}})",
       R"({"args":["a","a"],"command":"x","enabled":true,"env":{"K":"v"}})"},
      {R"({"command":"x","args":"single string","env":{"K":" "}})",
       R"({"command":"x","enabled":true})"},
      {R"({"command":"x","env_vars":[" HOME ","",{"name":"TOKEN","source":"remote","x":1},{"name":" "},3]})",
       R"({"command":"x","enabled":true,"env_vars":["HOME",{"name":"TOKEN","source":"remote"}]})"},
      {R"({"url":"https://x","oauth":{"clientId":"  id  ","other":1}})",
       R"({"enabled":true,"oauth":{"client_id":"id"},"url":"https://x"})"},
      {R"({"url":"https://x","oauth":{"client_id":5,"clientId":"good"}})",
       R"({"enabled":true,"url":"https://x"})"},
      {R"({"command":"x","tools":{"a":{"approvalMode":" PROMPT "},"b":{"approval_mode":"on-request"},"c":true," ":{}}})",
       R"({"command":"x","enabled":true,"tools":{"a":{"approval_mode":"prompt"},"b":{}}})"},
      {R"({"command":"x","tools":{"c":true}})", R"({"command":"x","enabled":true})"},
      {R"({"command":"x","default_tools_approval_mode":"  APPROVE "})",
       R"({"command":"x","default_tools_approval_mode":"approve","enabled":true})"},
      {R"({"command":"x","enabled":"yes","required":1,"supports_parallel_tool_calls":true})",
       R"({"command":"x","enabled":false,"supports_parallel_tool_calls":true})"},
  };
  for (const auto& [config, expected] : cases) {
    // The default is the caller's: false here where `enabled` is not a boolean.
    auto config_object = object(config);
    EXPECT_EQ(normalized(config,
                         mcp_enabled_default(config_object) && !config_object.contains("enabled")),
              expected)
        << config;
  }
}

TEST(McpServerConfigTest, RefusesWithTheFirstProblem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({})", "enabled MCP server requires command or url"},
      {R"({"zeta":1,"alpha":2,"command":"x"})", "unsupported MCP config field `alpha`"},
      {R"({" command":"x"})", "unsupported MCP config field ` command`"},
      {R"({"startupTimeoutSec":5,"command":"x"})",
       "unsupported MCP config field `startupTimeoutSec`"},
      {R"({"bearer_token":null,"enabled":false})",
       "bearer_token is not supported; use bearer_token_env_var"},
      {R"({"command":"x","startup_timeout_sec":-0.5})",
       "startup_timeout_sec must be a positive number"},
      {R"({"command":"x","tool_timeout_sec":0})", "tool_timeout_sec must be a positive number"},
      {R"({"command":"x","env_vars":[{"name":" HOME ","source":"Local"}]})",
       "env_vars source for `HOME` must be `local` or `remote`"},
      {R"({"command":"x","url":"https://x"})",
       "MCP server can use either command or url, not both"},
      {R"({"url":"https://x","enabled":false,"args":["a"]})",
       "args is not supported for streamable HTTP MCP servers"},
      {R"({"url":"https://x","cwd":"/w"})", "cwd is not supported for streamable HTTP MCP servers"},
      {R"({"command":"x","http_headers":{"A":"b"}})",
       "http_headers is not supported for stdio MCP servers"},
      {R"({"command":"x","oauth_resource":"r"})",
       "oauth_resource is not supported for stdio MCP servers"},
      {R"({"command":"  ","args":["a"]})", "enabled MCP server requires command or url"},
  };
  for (const auto& [config, expected] : cases) {
    EXPECT_EQ(normalized(config), "error: " + expected) << config;
  }
}

TEST(McpServerConfigTest, TransportKindsApprovalModesAndNames) {
  EXPECT_EQ(parse_mcp_transport_kind("  Streamable-HTTP "), "http");
  EXPECT_EQ(parse_mcp_transport_kind("streamable_http"), "http");
  EXPECT_EQ(parse_mcp_transport_kind("STDIO"), "stdio");
  EXPECT_FALSE(parse_mcp_transport_kind("sse"));
  EXPECT_FALSE(parse_mcp_transport_kind("  "));
  EXPECT_EQ(infer_mcp_transport_kind(object(R"({"url":" u ","command":"c"})")), "http");
  EXPECT_EQ(infer_mcp_transport_kind(object(R"({"url":" ","command":"c"})")), "stdio");
  EXPECT_FALSE(infer_mcp_transport_kind(object(R"({"enabled":false})")));
  EXPECT_EQ(normalize_mcp_approval_mode(" Auto "), "auto");
  EXPECT_FALSE(normalize_mcp_approval_mode("never"));
  EXPECT_TRUE(is_valid_mcp_server_name("A-b_9"));
  for (std::string_view bad : {"", "a.b", "a b", "café"})
    EXPECT_FALSE(is_valid_mcp_server_name(bad));
}

McpServerEntry entry(std::string name, std::string_view config,
                     std::optional<std::string> transport = std::nullopt) {
  McpServerEntry e;
  e.name = std::move(name);
  e.config = object(config);
  e.transport_kind = std::move(transport);
  return e;
}

TEST(McpServerStoreTest, StrictNormalisationOfAnUpdate) {
  struct Case {
    std::string what;
    std::vector<McpServerEntry> servers;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"blank name", {entry("  ", R"({"command":"x"})")}, "MCP server name is required"},
      {"bad name",
       {entry("my.server", R"({"command":"x"})")},
       "MCP server name `my.server` can only contain letters, numbers, `_`, and `-`"},
      {"reserved",
       {entry(" zazava-devtools ", R"({"command":"x"})")},
       "`zazava-devtools` is reserved for the built-in browser MCP server"},
      {"reserved in another case", {entry("Zazava-Devtools", R"({"command":"x"})")}, ""},
      {"duplicate ignoring case",
       {entry("files", R"({"command":"x"})"), entry(" Files ", R"({"command":"y"})")},
       "duplicate MCP server name `Files`"},
      {"no config", {entry("a", "{}")}, "enabled MCP server requires command or url"},
      {"bad command and url",
       {entry("a", R"({"command":"x","url":"https://y"})")},
       "MCP server can use either command or url, not both"},
      {"unknown transport without command or url",
       {entry("a", R"({"enabled":false})", "sse")},
       "transportKind must be `stdio` or `http`"},
      {"blank transport without command or url",
       {entry("a", R"({"enabled":false})", " ")},
       "transportKind must be `stdio` or `http`"},
  };
  for (const auto& [what, servers, error] : cases) {
    McpServerStore store;
    store.servers = servers;
    auto result = normalize_mcp_server_store(store, 1000);
    if (error.empty()) {
      EXPECT_TRUE(result) << what << ": " << result.error();
    } else {
      ASSERT_FALSE(result) << what;
      EXPECT_EQ(result.error(), error) << what;
    }
  }
}

TEST(McpServerStoreTest, AcceptedStoreIsTrimmedStampedAndSorted) {
  McpServerStore store;
  store.version = 7;
  store.updated_at = 5;
  store.servers = {entry("web", R"({"url":"https://x"})", "bogus"),
                   entry("Alpha", R"({"command":"a"})"), entry("a_b", R"({"command":"a"})"),
                   entry("a-b", R"({"enabled":false})", " STREAMABLE_HTTP "),
                   entry("off", R"({"enabled":false})")};
  store.servers[1].display_name = "   ";
  store.servers[1].description = "  Alpha tools ";
  store.servers[1].created_at = 42;
  auto result = normalize_mcp_server_store(store, 1000);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(
      json::to_json(*result),
      R"({"version":1,"servers":[)"
      R"({"name":"Alpha","displayName":null,"description":"Alpha tools","transportKind":"stdio",)"
      R"("config":{"command":"a","enabled":true},"createdAt":42,"updatedAt":1000},)"
      R"({"name":"a-b","displayName":null,"description":null,"transportKind":"http",)"
      R"("config":{"enabled":false},"createdAt":1000,"updatedAt":1000},)"
      R"({"name":"a_b","displayName":null,"description":null,"transportKind":"stdio",)"
      R"("config":{"command":"a","enabled":true},"createdAt":1000,"updatedAt":1000},)"
      R"({"name":"off","displayName":null,"description":null,"transportKind":null,)"
      R"("config":{"enabled":false},"createdAt":1000,"updatedAt":1000},)"
      R"({"name":"web","displayName":null,"description":null,"transportKind":"http",)"
      R"("config":{"enabled":true,"url":"https://x"},"createdAt":1000,"updatedAt":1000}],)"
      R"("updatedAt":1000})");
}

TEST(McpServerStoreTest, ReadsObjectAndPositionalFormsStrictly) {
  auto positional =
      json::from_json<McpServerStore>(R"([3,[["s"],["t",null," d ",null,{"command":"c"},5]],9])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->servers.size(), 2u);
  EXPECT_EQ(positional->servers[1].created_at, 5u);
  const std::vector<std::string> refused = {
      R"({"servers":[{"displayName":"x"}]})",           // no name
      R"({"servers":[{"name":"a","name":"b"}]})",       // twice
      R"({"servers":[{"name":"a","config":null}]})",    // null config
      R"({"servers":[{"name":"a","createdAt":1.5}]})",  // fractional stamp
      R"({"servers":[{"name":"a","createdAt":-1}]})",   // negative stamp
      R"({"version":null})",
      R"([1,[],0,"extra"])",
  };
  for (const auto& text : refused) {
    EXPECT_FALSE(json::from_json<McpServerStore>(text)) << text;
  }
  auto unknown = json::from_json<McpServerStore>(R"({"future":1,"servers":[{"name":"a","x":2}]})");
  EXPECT_TRUE(unknown);
}

TEST(McpServerStoreTest, LoadedStoreDropsBadEntriesSilentlyAndKeepsItsOrder) {
  McpServerStore stored;
  stored.version = 4;
  stored.updated_at = 77;
  stored.servers = {entry("zeta", R"({"command":"z"})"),
                    entry("bad", R"({"command":"x","unsupported":1})"),
                    entry("BAD", R"({"command":"y"})"),  // a duplicate of a dropped entry
                    entry("zazava-devtools", R"({"command":"d"})"),
                    entry("", R"({"command":"e"})"),
                    entry("off", R"({"enabled":false})", "nonsense"),
                    entry("alpha", R"({"command":"a"})")};
  stored.servers[0].created_at = 3;
  stored.servers[0].updated_at = 4;
  auto loaded = normalize_loaded_mcp_server_store(stored);
  EXPECT_EQ(loaded.version, 1u);
  EXPECT_EQ(loaded.updated_at, 77u);
  ASSERT_EQ(loaded.servers.size(), 3u);
  EXPECT_EQ(loaded.servers[0].name, "zeta");
  EXPECT_EQ(loaded.servers[0].created_at, 3u);
  EXPECT_EQ(loaded.servers[0].updated_at, 4u);
  EXPECT_EQ(loaded.servers[1].name, "off");
  EXPECT_FALSE(loaded.servers[1].transport_kind);
  EXPECT_EQ(loaded.servers[2].name, "alpha");
}

TEST(McpServerStoreTest, UpdatesArePersistedAndReadBack) {
  zazava::testing::TempDir dir;
  auto pool = app_state::open_app_state_db(dir.path() / app_state::kAppStateFileName);
  ASSERT_TRUE(pool) << pool.error();
  EXPECT_EQ(json::to_json(load_mcp_server_store(*pool)),
            R"({"version":1,"servers":[],"updatedAt":0})");

  McpServerStoreState state(load_mcp_server_store(*pool));
  McpServerStore incoming;
  incoming.servers = {
      entry("files", R"({"command":" mcp-files ","args":["--root","/w"]})"),
      entry("docs", R"({"url":"https://docs.example/mcp","startup_timeout_sec":5000})")};
  auto saved = state.update(incoming, *pool);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(state.copy(), *saved);
  EXPECT_EQ(load_mcp_server_store(*pool), *saved);
  auto text = app_state::load_app_state_document_text(*pool, kMcpServerStoreKey);
  ASSERT_TRUE(text && *text);
  EXPECT_NE(
      (*text)->find(
          R"("config":{"enabled":true,"startup_timeout_sec":5000.0,"url":"https://docs.example/mcp"})"),
      std::string::npos)
      << **text;

  // A refused update changes neither memory nor the document.
  McpServerStore bad;
  bad.servers = {entry("a", R"({"bearer_token":"secret"})")};
  EXPECT_FALSE(state.update(bad, *pool));
  EXPECT_EQ(state.copy(), *saved);
  EXPECT_EQ(load_mcp_server_store(*pool), *saved);

  // An empty update stores an empty list.
  auto emptied = state.update(McpServerStore{}, *pool);
  ASSERT_TRUE(emptied);
  EXPECT_TRUE(load_mcp_server_store(*pool).servers.empty());
  EXPECT_GT(emptied->updated_at, 0u);
}

}  // namespace
}  // namespace zazava::codex_setup
