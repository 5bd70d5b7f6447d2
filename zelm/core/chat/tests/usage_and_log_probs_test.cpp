#include <gtest/gtest.h>

#include "zelm/core/chat/log_probs.h"
#include "zelm/core/chat/tests/read_case.h"
#include "zelm/core/chat/usage.h"

namespace zelm::chat {
namespace {

using testing::ReadCase;

TEST(UsageTest, ReadsCountsAsReported) {
  const ReadCase cases[] = {
      {R"({"prompt_tokens":12,"completion_tokens":3,"total_tokens":15})", ""},
      {R"({"prompt_tokens":12,"completion_tokens":3})", "missing field `total_tokens`"},
      {R"({})", "missing field `prompt_tokens`"},
      {R"({"prompt_tokens":4294967295,"completion_tokens":0,"total_tokens":0})", ""},
      {R"({"prompt_tokens":4294967296,"completion_tokens":0,"total_tokens":0})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"prompt_tokens":-1,"completion_tokens":0,"total_tokens":0})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"prompt_tokens":15.0,"completion_tokens":0,"total_tokens":0})",
       "invalid type: floating point `15.0`, expected u32"},
      {R"({"prompt_tokens":"12","completion_tokens":0,"total_tokens":0})",
       R"(invalid type: string "12", expected u32)"},
      {R"({"prompt_tokens":null,"completion_tokens":0,"total_tokens":0})",
       "invalid type: null, expected u32"},
      {R"({"prompt_tokens":1,"completion_tokens":0,"total_tokens":0,"thinking_usage":{"provider":5}})",
       "invalid type: integer `5`, expected a string"},
      {R"([12,3,15,null,null,null])", ""},
      {R"([12,3,15])", "invalid length 3, expected struct Usage with 6 elements"},
      {R"([12,3,15,null,null,null,null])", "invalid length 7, expected fewer elements in array"},
      {R"(null)", "invalid type: null, expected struct Usage"},
      {R"("x")", R"(invalid type: string "x", expected struct Usage)"},
  };
  for (const auto& c : cases)
    testing::expect_value_reads<Usage>(c);

  const auto usage = zazava::json::from_json<Usage>(
      R"({"prompt_tokens":12,"completion_tokens":3,"total_tokens":99,"input_tokens":1,)"
      R"("prompt_tokens_details":{"cached_tokens":null,"audio_tokens":7},)"
      R"("completion_tokens_details":{},"thinking_usage":{"thinking_cost":2,"cost":1}})");
  ASSERT_TRUE(usage) << usage.error();
  EXPECT_EQ(usage->total_tokens, 99u);
  EXPECT_FALSE(usage->prompt_tokens_details->cached_tokens);
  EXPECT_EQ(usage->prompt_tokens_details->audio_tokens, 7u);
  EXPECT_FALSE(usage->completion_tokens_details->reasoning_tokens);
  EXPECT_EQ(usage->thinking_usage->thinking_cost, 2.0);
  EXPECT_FALSE(usage->thinking_usage->provider);

  const auto thinking = zazava::json::from_json<ThinkingUsage>(R"([10,512,0.5,"p"])");
  ASSERT_TRUE(thinking) << thinking.error();
  EXPECT_EQ(thinking->budget_tokens, 512u);
  EXPECT_EQ(thinking->provider, "p");

  using OptionalUsage = std::optional<Usage>;
  EXPECT_FALSE(*zazava::json::from_json<OptionalUsage>("null"));
  EXPECT_EQ(zazava::json::from_json<Usage>(
                R"({"prompt_tokens":1,"prompt_tokens":1,"completion_tokens":0,"total_tokens":0})")
                .error(),
            "duplicate field `prompt_tokens` at line 1 column 34");
  EXPECT_EQ(zazava::json::from_json<Usage>("[12,3,15,null,null,null,null]").error(),
            "trailing characters at line 1 column 25");
}

TEST(UsageTest, DetailsAreWrittenWithBothCounts) {
  EXPECT_EQ(zazava::json::to_json(PromptTokensDetails{std::nullopt, 7}),
            R"({"cached_tokens":null,"audio_tokens":7})");
  EXPECT_EQ(zazava::json::to_json(CompletionTokensDetails{}),
            R"({"reasoning_tokens":null,"audio_tokens":null})");
}

TEST(LogProbsTest, ReadsTokensTheirBytesAndAlternatives) {
  const ReadCase cases[] = {
      {R"({"content":[]})", ""},
      {R"({"refusal":"no"})", "missing field `content`"},
      {R"({"content":null})", "invalid type: null, expected a sequence"},
      {R"({"content":[],"refusal":["a"]})", "invalid type: sequence, expected a string"},
      {R"({"content":[],"refusal":null})", ""},
      {R"([[],null])", ""},
      {R"([[]])", "invalid length 1, expected struct LogProbs with 2 elements"},
      {R"([[],null,1])", "invalid length 3, expected fewer elements in array"},
      {R"({"content":[{"token":"a","logprob":-1}]})", ""},
      {R"({"content":[{"token":"a","logprob":"1"}]})", R"(invalid type: string "1", expected f64)"},
      {R"({"content":[{"token":"a","logprob":0.5,"bytes":[256]}]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"content":[{"token":"a","logprob":0,"bytes":[1.0]}]})",
       "invalid type: floating point `1.0`, expected u8"},
      {R"({"content":[{"token":"a","logprob":0,"bytes":"YQ=="}]})",
       R"(invalid type: string "YQ==", expected a sequence)"},
      {R"({"content":[{"Token":"a","logprob":0}]})", "missing field `token`"},
      {R"({"content":["a"]})", R"(invalid type: string "a", expected struct TokenLogProb)"},
      {R"({"content":[{"token":"a","logprob":0,"top_logprobs":[{"token":"b"}]}]})",
       "missing field `logprob`"},
      {R"({"content":[["a",0,null]]})",
       "invalid length 3, expected struct TokenLogProb with 4 elements"},
      {R"({"content":[],"x":{"y":[1]}})", ""},
  };
  for (const auto& c : cases)
    testing::expect_value_reads<LogProbs>(c);

  EXPECT_EQ(zazava::json::from_json<LogProbs>(R"({"content":[{"token":"a","token":"a"}]})").error(),
            "duplicate field `token` at line 1 column 32");
  EXPECT_EQ(zazava::json::from_json<LogProbs>("[[],null,]").error(),
            "trailing comma at line 1 column 10");
  const auto probs = zazava::json::from_json<LogProbs>(
      R"({"content":[{"token":"a","logprob":-1,"bytes":[],"top_logprobs":[]},)"
      R"({"token":"b","logprob":2,"top_logprobs":null}]})");
  ASSERT_TRUE(probs) << probs.error();
  EXPECT_EQ(probs->content[0].logprob, -1.0);
  EXPECT_TRUE(probs->content[0].bytes->empty());
  EXPECT_TRUE(probs->content[0].top_logprobs->empty());
  EXPECT_FALSE(probs->content[1].top_logprobs);
  EXPECT_FALSE(probs->content[1].bytes);
}

}  // namespace
}  // namespace zelm::chat
