#include "desktop/settings/model_instructions_check.h"

#include <gtest/gtest.h>

namespace zazava::settings {
namespace {

using app_state::ModelInstructionsThreadStore;
using app_state::ThreadSwitchEntry;

struct Case {
  const char* name;
  std::optional<std::string> instructions;
  std::optional<std::string> load_error;
  std::vector<ThreadSwitchEntry> entries;
  std::optional<std::string> refusal;  // none: accepted
};

TEST(ModelInstructionsCheckTest, OnlyABlankTextIsCheckedAgainstTheSwitches) {
  const std::vector<ThreadSwitchEntry> one_on{{"t1", false, 1}, {"t2", true, 2}};
  const std::vector<ThreadSwitchEntry> pending_off{{"t1", false, 1}};
  const std::string load_error = "Failed to parse app-state document `x` JSON: bad";
  const Case cases[] = {
      {"a text is accepted whatever the switches", "Be brief.", load_error, one_on, {}},
      {"no switch on", std::nullopt, std::nullopt, {}, {}},
      {"switches pending off do not count", "", std::nullopt, pending_off, {}},
      {"absent while one is on", std::nullopt, std::nullopt, one_on,
       std::string(kVantorClearRefused)},
      {"white space alone is blank", " \t\u3000", std::nullopt, one_on,
       std::string(kVantorClearRefused)},
      {"the store's load error comes first", std::nullopt, load_error, {}, load_error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    util::Guarded<std::optional<std::string>> error(c.load_error);
    util::Guarded<ModelInstructionsThreadStore> store(ModelInstructionsThreadStore{3, c.entries});
    const auto checked = sync_model_instructions_settings(c.instructions, error, store);
    if (c.refusal) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      EXPECT_TRUE(checked) << checked.error();
    }
    EXPECT_EQ(store.copy().entries, c.entries);
  }
}

}  // namespace
}  // namespace zazava::settings
