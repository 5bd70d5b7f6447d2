#include "desktop/app_state_db/murrel_status_text.h"

#include <gtest/gtest.h>

namespace zazava::app_state {
namespace {

MurrelBindingState binding(std::string mode, std::optional<std::string> thread_id) {
  MurrelBindingState state;
  state.mode = std::move(mode);
  state.thread_id = std::move(thread_id);
  return state;
}

TEST(MurrelStatusText, ActiveTabAndBindingLines) {
  const std::vector<StatusTab> tabs = {
      {"a", "First", "t1"}, {"b", "Second", std::nullopt}, {"b", "Again", "t2"}};
  struct Case {
    std::vector<StatusTab> tabs;
    std::optional<std::string> active;
    MurrelBindingState binding;
    std::string text;
  } cases[] = {
      {{}, "a", binding("boundThread", "t1"), "当前 active tab: 无\n当前 Murrel 绑定: 已绑定线程"},
      {tabs, "b", binding("hiddenDefault", "t1"),
       "当前 active tab: 2. Second\n当前 Murrel 绑定: 隐藏默认 thread"},
      {tabs, "zz", binding("boundThread", "t2"), "当前 active tab: 无\n当前 Murrel 绑定: Again"},
      {tabs, std::nullopt, binding("boundThread", std::nullopt),
       "当前 active tab: 无\n当前 Murrel 绑定: 已绑定线程"},
      {tabs, "a", binding("BoundThread", "t1"),
       "当前 active tab: 1. First\n当前 Murrel 绑定: 隐藏默认 thread"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(murrel_binding_status_text(c.tabs, c.active, c.binding), c.text);
  }
}

}  // namespace
}  // namespace zazava::app_state
