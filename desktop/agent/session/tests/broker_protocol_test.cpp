// The broker's wire format: requests as the broker reads them, replies and
// stream events as the desktop reads them, and the info file.

#include "desktop/agent/session/broker_protocol.h"

#include <gtest/gtest.h>

namespace zazava::agent {
namespace {

std::expected<WorkspaceBrokerRequest, std::string> read_request(std::string_view line) {
  return json::from_json<WorkspaceBrokerRequest>(line);
}

TEST(BrokerProtocol, RequestsDecodeByTheirKindWhereverItStands) {
  struct Case {
    std::string_view line;
    std::string_view kind;
  } accepted[] = {
      {R"({"token":"t","kind":"ping"})", "ping"},
      {R"({"kind":"ping","token":"t","session_key":"k","unknown":1})", "ping"},
      {R"( {"kind":"notification","token":"t","session_key":"k","method":"m"} )", "notification"},
      {R"({"kind":"request","token":"t","session_key":"k","method":"turn/start","params":null})",
       "request"},
      {R"({"kind":"response","token":"t","session_key":"k","id":null,"result":null})", "response"},
      {R"({"kind":"reapOrphans","token":"t","keep_session_keys":[]})", "reapOrphans"},
      {R"(["ping","t"])", "ping"},
  };
  for (const auto& c : accepted) {
    auto request = read_request(c.line);
    ASSERT_TRUE(request) << c.line << ": " << request.error();
    EXPECT_EQ(broker_request_kind(*request), c.kind);
    EXPECT_EQ(broker_request_token(*request), "t");
  }
  auto notification =
      read_request(R"({"kind":"notification","token":"t","session_key":"k","method":"m"})");
  EXPECT_EQ(json::to_json(*notification),
            R"({"kind":"notification","token":"t","session_key":"k","method":"m","params":null})");
  auto request =
      read_request(R"({"kind":"request","token":"t","session_key":"k","method":"m","params":1})");
  EXPECT_FALSE(std::get<BrokerForwardRequest>(*request).turn_start_context);
}

TEST(BrokerProtocol, MalformedRequestsAreRefusedWithWhatIsWrong) {
  struct Case {
    std::string_view line;
    std::string_view error_part;
  } refused[] = {
      {R"({"kind":"Ping","token":"t"})",
       "expected one of `ping`, `open`, `request`, `notification`, `response`, `subscribe`, "
       "`close`, `reapOrphans`, `shutdown`, `listSessions`"},
      {R"({"kind":"list_sessions","token":"t"})", "unknown variant `list_sessions`"},
      {R"({"token":"t"})", "missing field `kind`"},
      {R"({"kind":"response","token":"t","session_key":"k","result":1})", "missing field `id`"},
      {R"({"kind":"reapOrphans","token":"t"})", "missing field `keep_session_keys`"},
      {R"({"kind":"ping","token":"t","token":"u"})", "duplicate field `token`"},
      {R"({"kind":"ping","token":"t"}{"kind":"ping","token":"t"})", "trailing characters"},
      {R"("ping")", "BrokerRequest"},
      {R"(["open","t"])", "BrokerRequest::Open"},
  };
  for (const auto& c : refused) {
    auto request = read_request(c.line);
    ASSERT_FALSE(request) << c.line;
    EXPECT_NE(request.error().find(c.error_part), std::string::npos) << request.error();
  }
}

TEST(BrokerProtocol, RequestsAreWrittenWithKindFirstAndEveryField) {
  const WorkspaceBrokerRequest open =
      BrokerOpenRequest{"t", "k", {}, std::nullopt, "1.0", {}, "fp", {}};
  const std::string text = json::to_json(open);
  EXPECT_EQ(text.rfind(R"({"kind":"open","token":"t","session_key":"k","entry":{)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("default_codex_bin":null,"client_version":"1.0","profile":{)"),
            std::string::npos);
  EXPECT_EQ(text.find("launch_env"), std::string::npos);
  const WorkspaceBrokerRequest forward = BrokerForwardRequest{"t", "k", "m", nullptr, std::nullopt};
  EXPECT_EQ(
      json::to_json(forward),
      R"({"kind":"request","token":"t","session_key":"k","method":"m","params":null,"turn_start_context":null})");
  auto context = json::from_json<TurnStartRouteContext>(R"(["p","s",null,"fast"])");
  ASSERT_TRUE(context);
  EXPECT_EQ(
      json::to_json(*context),
      R"({"providerId":"p","supplierId":"s","defaultModelId":null,"defaultServiceTier":"fast"})");
}

TEST(BrokerProtocol, RepliesStreamEventsAndInfoReadAsTheDesktopNeeds) {
  auto bare = json::from_json<WorkspaceBrokerResponse>(R"({"ok":true})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->ok && !bare->data && !bare->error);
  EXPECT_FALSE(json::from_json<WorkspaceBrokerResponse>(R"({"ok":true,"data":null})")->data);
  auto list = json::from_json<WorkspaceBrokerResponse>(R"({"ok":true,"data":[],"extra":1})");
  ASSERT_TRUE(list && list->data);
  EXPECT_TRUE(list->data->is_array());
  EXPECT_FALSE(json::from_json<WorkspaceBrokerResponse>(R"({"data":1,"error":"x"})"));
  EXPECT_EQ(json::to_json(WorkspaceBrokerResponse::failure("invalid token")),
            R"({"ok":false,"error":"invalid token"})");

  auto snapshot = json::from_json<DetachedWorkspaceSessionSnapshot>(
      R"({"sessionKey":"k","workspaceId":"w","workspaceName":"n","workspacePath":"/p",)"
      R"("profileId":"k","childPid":null,"childAlive":false,"createdAtMs":null,"lastActivityAtMs":null})");
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_FALSE(snapshot->child_pid);
  EXPECT_FALSE(json::from_json<DetachedWorkspaceSessionSnapshot>(
      R"({"sessionKey":"k","workspaceId":"w","workspaceName":"n","workspacePath":"/p","profileId":"k"})"));

  auto event = json::from_json<WorkspaceBrokerStreamEvent>(
      R"({"payload":{"workspaceId":"w","threadId":"t","turnId":"u","completedAtMs":null},"kind":"telemetryUpdated"})");
  ASSERT_TRUE(event) << event.error();
  EXPECT_EQ(std::get<BrokerTelemetryUpdated>(*event).payload.turn_id, "u");
  auto wrong_case =
      json::from_json<WorkspaceBrokerStreamEvent>(R"({"kind":"AppEvent","payload":{}})");
  ASSERT_FALSE(wrong_case);
  EXPECT_NE(wrong_case.error().find("`appEvent`"), std::string::npos) << wrong_case.error();
  EXPECT_NE(wrong_case.error().find("`telemetryUpdated`"), std::string::npos) << wrong_case.error();
  EXPECT_FALSE(json::from_json<WorkspaceBrokerStreamEvent>(R"({"kind":"appEvent"})"));

  auto old = json::from_json<BrokerInfo>(R"({"port":1,"token":"t","pid":2,"startedAtMs":3})");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->protocol_version, 0u);
  EXPECT_FALSE(
      json::from_json<BrokerInfo>(R"({"port":70000,"token":"t","pid":2,"startedAtMs":3})"));
  EXPECT_FALSE(json::from_json<BrokerInfo>(R"({"port":1,"token":"t","pid":-2,"startedAtMs":3})"));
  EXPECT_EQ(
      broker_info_text({5, 4242, "tok", 7, 9}),
      "{\n  \"protocolVersion\": 5,\n  \"port\": 4242,\n  \"token\": \"tok\",\n  \"pid\": 7,\n"
      "  \"startedAtMs\": 9\n}");
}

TEST(BrokerProtocol, SnapshotsSortNewestFirstThenByKey) {
  std::vector<DetachedWorkspaceSessionSnapshot> snapshots(4);
  snapshots[0].session_key = "old";
  snapshots[0].created_at_ms = 100;
  snapshots[1].session_key = "b";
  snapshots[1].created_at_ms = 300;
  snapshots[2].session_key = "none";
  snapshots[3].session_key = "a";
  snapshots[3].created_at_ms = 300;
  sort_session_snapshots(snapshots);
  std::vector<std::string> keys;
  for (const auto& s : snapshots)
    keys.push_back(s.session_key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "old", "none"}));
}

TEST(BrokerProtocol, TokenProofsDependOnTokenRoleAndChallenge) {
  const auto challenge = new_broker_challenge();
  EXPECT_EQ(challenge.size(), 32u);
  EXPECT_NE(challenge, new_broker_challenge());
  const auto proof = broker_token_proof("tok", kClientProofRole, challenge);
  EXPECT_EQ(proof.size(), 64u);
  EXPECT_NE(proof, broker_token_proof("tok", kBrokerProofRole, challenge));
  EXPECT_NE(proof, broker_token_proof("tok2", kClientProofRole, challenge));
  EXPECT_TRUE(constant_time_equals(proof, broker_token_proof("tok", kClientProofRole, challenge)));
}

}  // namespace
}  // namespace zazava::agent
