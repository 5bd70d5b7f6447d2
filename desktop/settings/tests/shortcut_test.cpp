#include "desktop/settings/shortcut.h"

#include <gtest/gtest.h>

namespace zazava::settings {
namespace {

struct Case {
  std::optional<std::string> input;
  std::string_view fallback;
  std::string_view expected;
};

TEST(ShortcutTest, NormalisesToOrderedModifiersAndOneKey) {
  const Case cases[] = {
      {"Ctrl + Shift + K", "alt+up", "ctrl+shift+k"},
      {"shift+ctrl+k", "alt+up", "ctrl+shift+k"},
      {"Control+Alt+ArrowUp", "alt+up", "ctrl+alt+up"},
      {"Alt+ArrowDown", "alt+up", "alt+down"},
      {"ArrowLeft", "alt+up", "left"},
      {"arrowright", "alt+up", "right"},
      {"meta+shift+alt+ctrl+Enter", "alt+up", "ctrl+alt+shift+meta+enter"},
      {"Escape", "alt+up", "esc"},
      {"Return", "alt+up", "enter"},
      {"alt+shift", "alt+up", "alt+up"},
      {"ctrl+shift", "alt+shift+enter", "alt+shift+enter"},
      {"+", "alt+up", "alt+up"},
      {"a+b", "alt+up", "b"},
      {"cmd+k", "alt+up", "k"},
      {"Option+K", "alt+up", "k"},
      {"ctrl++k", "alt+up", "ctrl+k"},
      {"Ctrl+Ctrl+X", "alt+up", "ctrl+x"},
      {"+ctrl+x+", "alt+up", "ctrl+x"},
      {"F2", "f2", "f2"},
      {std::nullopt, "f2", "f2"},
      {" \t\u3000", "f2", "f2"},
      // A missing shortcut normalises the fallback; one without a key returns
      // the fallback as given.
      {std::nullopt, "F2", "f2"},
      {"ctrl", "F2", "F2"},
      {"Ctrl+\u00a0F5", "f2", "ctrl+f5"},
  };
  for (const auto& c : cases) {
    const auto result = normalize_shortcut(c.input, c.fallback);
    EXPECT_EQ(result, c.expected) << c.input.value_or("<none>");
    if (c.fallback != "F2") {
      EXPECT_EQ(normalize_shortcut(result, c.fallback), result) << "not stable: " << result;
    }
  }
}

}  // namespace
}  // namespace zazava::settings
