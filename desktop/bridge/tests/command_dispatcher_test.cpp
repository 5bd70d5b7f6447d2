#include "desktop/bridge/command_dispatcher.h"

#include "desktop/bridge/permission_check.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace zazava::bridge {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

CallerWindow app_window(std::string label) {
  return CallerWindow{label, label, "http://127.0.0.1:9", true};
}
CallerWindow browser_pane(std::string origin) {
  return CallerWindow{"main", "browser-host::tab-1", std::move(origin), false};
}

class DispatcherTest : public ::testing::Test {
 protected:
  // Runs one call through the whole road and returns its answer.
  std::optional<CommandResult> call(const CallerWindow& caller, std::string command,
                                    std::string_view args = "{}") {
    std::optional<CommandResult> answer;
    Invocation invocation{caller, std::move(command), boost::json::parse(args)};
    asio::co_spawn(io_, dispatcher_.handle(std::move(invocation), Reply([&](CommandResult result) {
                                             answer = std::move(result);
                                           })),
                   asio::detached);
    io_.restart();
    io_.run();
    return answer;
  }

  asio::io_context io_;
  CommandRegistry registry_;
  CommandDispatcher dispatcher_{registry_, io_.get_executor()};
};

struct AccessCase {
  const char* what;
  CallerWindow caller;
  std::string command;
  std::string args;
  std::string answer;
};

TEST_F(DispatcherTest, PermissionSetThenCatalogue) {
  const std::vector<AccessCase> cases = {
      {"a command reaches its arm", app_window("main"), "list_workspaces", "{}",
       "Command list_workspaces is not available yet: Workspaces is not built"},
      {"its arguments are checked first", app_window("detached-tab-7"), "list_threads", "{}",
       "invalid args `workspaceId` for command `list_threads`: command list_threads missing "
       "required key workspaceId"},
      {"the island has the same commands", app_window("dynamic-island"), "send_user_message",
       R"({"workspaceId":"w","threadId":"t","text":"hi"})",
       "Command send_user_message is not available yet: Codex turns is not built"},
      {"a browser pane may report page events", browser_pane("https://example.com:8443"),
       "browser_host_page_event", R"({"event":{}})",
       "Command browser_host_page_event is not available yet: Built-in browser host is not built"},
      {"and nothing else", browser_pane("https://example.com"), "app_quit", "{}",
       "Command app_quit not allowed by ACL"},
      {"nor event plug-in commands", browser_pane("https://example.com"), "plugin:event|listen",
       R"({"event":"x"})", "Command plugin:event|listen not allowed by ACL"},
      {"not from a page of another scheme", browser_pane("file://"), "browser_host_page_event",
       R"({"event":{}})", "Command browser_host_page_event not allowed by ACL"},
      {"an application window on a foreign page",
       CallerWindow{"main", "main", "https://evil.test", false}, "get_app_settings", "{}",
       "Command get_app_settings not allowed by ACL"},
      {"an unknown window", app_window("settings"), "get_app_settings", "{}",
       "Command get_app_settings not allowed by ACL"},
      {"a command granted to nobody", app_window("main"), "get_sentry_dsn", "{}",
       "Command get_sentry_dsn not allowed by ACL"},
      {"a near miss of a name", app_window("main"), "App_quit", "{}",
       "Command App_quit not allowed by ACL"},
      {"a granted plug-in command nobody wired", app_window("main"), "plugin:window|show", "{}",
       "Command plugin:window|show is not available yet: its plug-in is not built"},
      {"a plug-in command outside the set", app_window("main"), "plugin:shell|execute", "{}",
       "Command plugin:shell|execute not allowed by ACL"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.caller, c.command, c.args);
    ASSERT_TRUE(answer.has_value()) << c.what;
    ASSERT_FALSE(answer->has_value()) << c.what;
    EXPECT_EQ(answer->error(), c.answer) << c.what;
  }
}

TEST_F(DispatcherTest, DispatcherReleasesUnknownNamesUnanswered) {
  bool answered = false;
  bool handled = true;
  asio::co_spawn(
      io_,
      [&]() -> asio::awaitable<void> {
        // Named first: g++ 12 destroys braced temporaries of a co_await twice.
        Invocation invocation{app_window("main"), "not_a_command", boost::json::object()};
        Reply reply([&](CommandResult) { answered = true; });
        handled = co_await dispatcher_.dispatch(std::move(invocation), std::move(reply));
      },
      asio::detached);
  io_.run();
  EXPECT_FALSE(handled);
  EXPECT_FALSE(answered);
}

TEST_F(DispatcherTest, WindowCommandsNeedTheWindowsOwnWebView) {
  bool opened = false;
  registry_.add("open_current_webview_devtools",
                [&opened](const CommandContext&) -> CommandTask<void> {
                  opened = true;
                  co_return std::expected<void, std::string>{};
                });
  std::optional<CommandResult> answer;
  asio::co_spawn(
      io_,
      [&]() -> asio::awaitable<void> {
        Invocation invocation{browser_pane("http://127.0.0.1:9"), "open_current_webview_devtools",
                              boost::json::object()};
        Reply reply([&](CommandResult result) { answer = std::move(result); });
        EXPECT_TRUE(co_await dispatcher_.dispatch(std::move(invocation), std::move(reply)));
      },
      asio::detached);
  io_.run();
  ASSERT_TRUE(answer && !answer->has_value());
  EXPECT_EQ(answer->error(),
            "Command open_current_webview_devtools needs the calling window, but web view "
            "browser-host::tab-1 is not the own web view of window main");
  EXPECT_FALSE(opened);

  auto own = call(app_window("main"), "open_current_webview_devtools");
  ASSERT_TRUE(own && own->has_value());
  EXPECT_TRUE(opened);
}

TEST_F(DispatcherTest, TasksAnswerWhenTheyEndDirectCommandsBeforeTheNextCall) {
  // Two task commands: the first sleeps, so the second answers first.
  registry_.add("list_workspaces", [](const CommandContext&) -> CommandTask<> {
    asio::steady_timer timer(co_await asio::this_coro::executor, 50ms);
    co_await timer.async_wait(asio::use_awaitable);
    co_return boost::json::value("slow");
  });
  registry_.add("get_provider_store",
                [](const CommandContext& context) -> CommandTask<std::string> {
                  co_return context.caller().window_label;
                });
  registry_.add("get_boot_info", [](const CommandContext&) -> CommandTask<void> {
    co_return std::expected<void, std::string>{};
  });

  std::vector<std::string> order;
  auto record = [&](std::string name) {
    return Reply([&order, name](CommandResult) { order.push_back(name); });
  };
  asio::co_spawn(
      io_,
      [&]() -> asio::awaitable<void> {
        for (auto [command, name] :
             {std::pair{"list_workspaces", "slow"}, std::pair{"get_provider_store", "fast"},
              std::pair{"get_boot_info", "direct"}}) {
          // A direct command has answered when its dispatch completes.
          Invocation invocation{app_window("main"), command, boost::json::object()};
          Reply reply = record(name);
          co_await dispatcher_.handle(std::move(invocation), std::move(reply));
        }
        order.push_back("after direct");
      },
      asio::detached);
  io_.run();
  // The fast task may answer before or after the direct command; the direct
  // command answers before its dispatch completes, the slow task last.
  std::erase(order, "fast");
  EXPECT_EQ(order, (std::vector<std::string>{"direct", "after direct", "slow"}));

  auto answer = call(app_window("detached-tab-2"), "get_provider_store");
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value()) << answer->error();
  EXPECT_EQ(**answer, boost::json::value("detached-tab-2"));
  auto null_answer = call(app_window("main"), "get_boot_info");
  ASSERT_TRUE(null_answer && null_answer->has_value());
  EXPECT_TRUE((*null_answer)->is_null());
}

TEST_F(DispatcherTest, ABodyThatThrowsIsStillAnswered) {
  registry_.add("list_workspaces", [](const CommandContext&) -> CommandTask<> {
    throw std::runtime_error("boom");
    co_return nullptr;
  });
  auto answer = call(app_window("main"), "list_workspaces");
  ASSERT_TRUE(answer && !answer->has_value());
  EXPECT_EQ(answer->error(), "Command list_workspaces failed: boom");
}

}  // namespace
}  // namespace zazava::bridge
