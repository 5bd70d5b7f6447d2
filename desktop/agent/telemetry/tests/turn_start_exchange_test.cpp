#include "desktop/agent/telemetry/turn_start_exchange.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace zazava::agent {
namespace {

constexpr std::string_view kAnswer = R"({"id":1,"result":{"turn":{"id":" u1 "}}})";

TurnStartRouteContext route() {
  return {"provider", "supplier", "default-model", "default-tier"};
}

TEST(TurnStartExchange, RegistrationsAndFailuresFollowTheParams) {
  struct Case {
    std::string_view params;
    std::string_view answer;
    std::optional<std::string> model;
    std::optional<std::string> tier;
    std::optional<std::string> error;
  } cases[] = {
      {R"({"threadId":" t1 "})", kAnswer, "default-model", "default-tier", {}},
      {R"({"threadId":"t1","model":null,"serviceTier":null})", kAnswer, "default-model", {}, {}},
      {R"({"threadId":"t1","model":" m ","serviceTier":" fast "})", kAnswer, "m", "fast", {}},
      {R"({"threadId":"t1","model":"x","collaborationMode":{"settings":{"model":" c "}}})",
       kAnswer,
       "c",
       "default-tier",
       {}},
      {R"({"threadId":"t1","model":"x","collaborationMode":null})",
       kAnswer,
       {},
       {},
       "turn/start collaborationMode.settings.model must be a non-empty string"},
      {R"({"threadId":"t1","model":3})",
       kAnswer,
       {},
       {},
       "turn/start model must be a string or null"},
      {R"({"threadId":"t1","model":"  "})", kAnswer, {}, {}, "turn/start model must not be empty"},
      {R"({"threadId":"t1","serviceTier":""})",
       kAnswer,
       {},
       {},
       "turn/start serviceTier must not be empty"},
      {R"({"threadId":"t1","serviceTier":true})",
       kAnswer,
       {},
       {},
       "turn/start serviceTier must be a string or null"},
      {R"({"threadId":"  "})", kAnswer, {}, {}, "turn/start telemetry requires params.threadId"},
      {R"({"threadId":"t1"})",
       R"({"result":{"turn":{"id":"  "}}})",
       {},
       {},
       "turn/start response missing result.turn.id"},
  };
  for (const auto& c : cases) {
    auto outcome = parse_turn_start_exchange("w1", "p1", route(), boost::json::parse(c.params),
                                             boost::json::parse(c.answer));
    if (c.error) {
      ASSERT_FALSE(outcome) << c.params;
      EXPECT_EQ(outcome.error(), *c.error);
      continue;
    }
    ASSERT_TRUE(outcome && *outcome) << c.params;
    const auto& registration = **outcome;
    EXPECT_EQ(registration.thread_id, "t1");
    EXPECT_EQ(registration.turn_id, "u1");
    EXPECT_EQ(registration.provider_id, "provider");
    EXPECT_EQ(registration.model_id, c.model) << c.params;
    EXPECT_EQ(registration.service_tier, c.tier) << c.params;
  }
}

TEST(TurnStartExchange, AnErrorAnswerRegistersNothing) {
  auto outcome = parse_turn_start_exchange("w1", "p1", route(), boost::json::parse("{}"),
                                           boost::json::parse(R"({"error":null,"result":{}})"));
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
}

TEST(TurnStartExchange, ThreadStartAnswerAndTrimmedText) {
  EXPECT_EQ(
      thread_id_from_start_response(boost::json::parse(R"({"result":{"thread":{"id":" a "}}})")),
      " a ");
  EXPECT_FALSE(
      thread_id_from_start_response(boost::json::parse(R"({"result":{"thread":{"id":" "}}})")));
  EXPECT_EQ(trimmed_non_empty(std::string(" \t ")), std::nullopt);
  EXPECT_EQ(trimmed_non_empty(std::string(" word ")), "word");
}

}  // namespace
}  // namespace zazava::agent
