#include "desktop/app/remote_debugging_port.h"

#include <gtest/gtest.h>

#include <vector>

namespace zazava::app {
namespace {

TEST(RemoteDebuggingPortTest, ParsePortValue) {
  EXPECT_EQ(parse_port_value(" 9333 "), 9333);
  EXPECT_EQ(parse_port_value("+9333"), 9333);
  EXPECT_EQ(parse_port_value("65535"), 65535);
  for (const char* bad : {"0", "65536", "-1", "abc", "", "+", "++1", "9 333", "1e3"}) {
    EXPECT_EQ(parse_port_value(bad), std::nullopt) << bad;
  }
}

TEST(RemoteDebuggingPortTest, WebView2ArgumentsTable) {
  const std::vector<std::pair<std::string, std::optional<std::uint16_t>>> cases = {
      {"--foo --remote-debugging-port 9333", 9333},
      {"--remote-debugging-port=9333", 9333},
      {"--browser-remote-debugging-port=9444", 9444},
      {"--remote-debugging-port=+9333", 9333},
      {"--remote-debugging-port --foo 9333", std::nullopt},
      {"--remote-debugging-port= 9333", std::nullopt},
      {"--remote-debugging-port=0", std::nullopt},
      {"--remote-debugging-port=70000", std::nullopt},
      {"--remote-debugging-port=-1", std::nullopt},
      {"--remote-debugging-portx=9333", std::nullopt},
      {"--remote-debugging-port", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    PortSources sources;
    sources.webview2_arguments = value;
    EXPECT_EQ(explicit_remote_debugging_port(sources), expected) << value;
  }
}

TEST(RemoteDebuggingPortTest, SourcesInOrderAndInvalidValuesMoveOn) {
  const std::vector<std::string> command_line = {" --remote-debugging-port = 1 ",
                                                 "--browser-remote-debugging-port= 9555 "};
  PortSources sources;
  sources.webview2_arguments = "--remote-debugging-port=abc";
  sources.command_line = command_line;
  sources.port_variable = "9666";
  sources.setting = 9222;
  // The command line's first token is not the option (a blank follows the
  // name); the second one names 9555 after trimming.
  EXPECT_EQ(explicit_remote_debugging_port(sources), 9555);
  sources.command_line = {};
  EXPECT_EQ(explicit_remote_debugging_port(sources), 9666);
  sources.port_variable = "nope";
  EXPECT_EQ(explicit_remote_debugging_port(sources), 9222);
  sources.setting = 0;
  EXPECT_EQ(explicit_remote_debugging_port(sources), std::nullopt);
  auto free_port = resolve_browser_remote_debugging_port(sources);
  ASSERT_TRUE(free_port.has_value());
  EXPECT_NE(*free_port, 0);
}

}  // namespace
}  // namespace zazava::app
