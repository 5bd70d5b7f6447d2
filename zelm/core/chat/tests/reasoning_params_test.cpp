#include "zelm/core/chat/reasoning_params.h"

#include <gtest/gtest.h>
#include <boost/json/serialize.hpp>

namespace zelm::chat {
namespace {

TEST(ReasoningParamsTest, FamilyFollowsTheFirstWordFoundInTheLowerCasedName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"claude-3-opus", "anthropic"},
      {"deepseek-reasoner", "deepseek"},
      {"o3-pro", "dadeze"},
      {"O3-MINI", "dadeze"},
      {"gpt-4o", "unknown"},
      {"o", "unknown"},
      {"claude-via-dadeze", "dadeze"},
      {"google/palm", "gemini"},
      {"vendor/gemini-2.5", "gemini"},
      {"ANTHROPIC/x", "anthropic"},
      {"x-o1", "unknown"},
  };
  for (const auto& [model, family] : cases)
    EXPECT_EQ(reasoning_family(model), family) << model;
}

TEST(ReasoningParamsTest, MembersByFamily) {
  using E = ThinkingEffort;
  struct Case {
    ThinkingConfig config;
    std::string_view model;
    std::string_view json;
  };
  const Case cases[] = {
      {{50000, false, true, E::high},
       "o3",
       R"({"include_reasoning":true,"max_reasoning_tokens":20000,"reasoning_effort":"high"})"},
      {{20000, false, false, std::nullopt}, "o1", R"({"max_reasoning_tokens":20000})"},
      {{19999, false, false, std::nullopt}, "o1", R"({"max_reasoning_tokens":19999})"},
      {{0, false, false, std::nullopt}, "o1", R"({"max_reasoning_tokens":0})"},
      {{std::nullopt, true, false, std::nullopt}, "dadeze-x", "{}"},
      {{std::nullopt, true, false, std::nullopt}, "claude-3", R"({"thinking":{"type":"enabled"}})"},
      {{4096, true, false, std::nullopt},
       "claude-3",
       R"({"thinking":{"budget_tokens":4096,"type":"enabled"}})"},
      {{4096, false, true, E::low}, "claude-3", "{}"},
      {{100000, true, false, std::nullopt},
       "gemini-pro",
       R"({"enableThinking":true,"thinkingBudget":100000})"},
      {{100000, false, false, E::low}, "gemini-pro", "{}"},
      {{1000, true, true, std::nullopt}, "deepseek-r1", "{}"},
      {{std::nullopt, false, false, E::low}, "deepseek-r1", R"({"reasoning_effort":"low"})"},
      {{1000, false, false, E::medium}, "gpt-4o", R"({"reasoning":{"effort":"medium"}})"},
      {{1000, false, false, std::nullopt}, "gpt-4o", R"({"reasoning":{"max_tokens":1000}})"},
      {{4294967295u, false, false, std::nullopt},
       "gpt-4o",
       R"({"reasoning":{"max_tokens":4294967295}})"},
      {{}, "gpt-4o", "{}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(boost::json::serialize(build_reasoning_params(c.config, c.model)), c.json) << c.model;
  }
}

}  // namespace
}  // namespace zelm::chat
