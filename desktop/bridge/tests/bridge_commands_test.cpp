#include "desktop/bridge/bridge_commands.h"

#include "common/util/atomic_file.h"
#include "common/util/tests/file_size_limit.h"
#include "desktop/bridge/command_dispatcher.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <filesystem>

namespace zazava::bridge {
namespace {

namespace fs = std::filesystem;

class BridgeCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("bridge-commands-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(home_);
    ::unsetenv("USERPROFILE");
    ::unsetenv("CODEX_HOME");
    ::setenv("HOME", home_.c_str(), 1);
    BridgeCommandHooks hooks;
    hooks.version = "0.1.14";
    hooks.reveal_main_window =
        [this]() -> boost::asio::awaitable<std::expected<void, std::string>> {
      ++reveals_;
      co_return std::expected<void, std::string>{};
    };
    register_bridge_commands(registry_, journal_, std::move(hooks));
  }
  void TearDown() override { fs::remove_all(home_); }

  CommandResult call(std::string command, std::string_view args = "{}",
                     std::string window = "main") {
    std::optional<CommandResult> answer;
    Invocation invocation{CallerWindow{window, window, "http://127.0.0.1:1", true},
                          std::move(command), boost::json::parse(args)};
    boost::asio::co_spawn(
        io_, dispatcher_.handle(std::move(invocation), Reply([&](CommandResult result) {
                                  answer = std::move(result);
                                })),
        boost::asio::detached);
    io_.restart();
    io_.run();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::unexpected("no answer"));
  }

  std::string config_text() {
    return read_file(home_ / ".codex" / "config.toml").value_or("<none>");
  }

  fs::path home_;
  boost::asio::io_context io_;
  AppServerEventJournal journal_;
  CommandRegistry registry_;
  CommandDispatcher dispatcher_{registry_, io_.get_executor()};
  int reveals_ = 0;
};

TEST_F(BridgeCommandsTest, BootInfoAndMainWindowReadiness) {
  EXPECT_EQ(
      boost::json::serialize(*call("get_boot_info")),
      R"({"runtime":"zazava-desktop","shell":"desktop-shell","version":"0.1.14","platform":"linux"})");
  EXPECT_EQ(*call("mark_main_window_ready", "{}", "detached-tab-1"), false);
  EXPECT_EQ(reveals_, 0);
  EXPECT_EQ(*call("mark_main_window_ready"), true);
  EXPECT_EQ(reveals_, 1);
  // Not given a devtools hook, the command is left for the shell to wire.
  EXPECT_FALSE(registry_.is_wired("open_current_webview_devtools"));
}

TEST_F(BridgeCommandsTest, ReadsTextFilesAsStored) {
  const auto file = home_ / "notes.txt";
  ASSERT_TRUE(write_file_atomically(file, "\xEF\xBB\xBFhello\r\n"));
  EXPECT_EQ(*call("read_text_file", fmt::format(R"({{"path":"{}"}})", file.string())),
            "\xEF\xBB\xBFhello\r\n");

  const auto missing = (home_ / "missing.txt").string();
  EXPECT_EQ(call("read_text_file", fmt::format(R"({{"path":"{}"}})", missing)).error(),
            "Failed to read " + missing + ": No such file or directory (os error 2)");

  ASSERT_TRUE(write_file_atomically(home_ / "binary", "\xff\xfe"));
  EXPECT_EQ(
      call("read_text_file", fmt::format(R"({{"path":"{}"}})", (home_ / "binary").string()))
          .error(),
      "Failed to read " + (home_ / "binary").string() + ": stream did not contain valid UTF-8");
  EXPECT_EQ(call("read_text_file", R"({"path":3})").error(),
            "invalid args `path` for command `read_text_file`: invalid type: integer `3`, "
            "expected a string");
}

TEST_F(BridgeCommandsTest, ReadsTheCodexConfigurationUnderHome) {
  EXPECT_EQ(*call("read_codex_config_raw"), "");
  fs::create_directories(home_ / ".codex" / "config.toml");  // a folder where the file goes
  EXPECT_EQ(call("read_codex_config_raw").error(), "Failed to read " +
                                                       (home_ / ".codex" / "config.toml").string() +
                                                       ": Is a directory (os error 21)");
  fs::remove(home_ / ".codex" / "config.toml");
  ASSERT_TRUE(write_file_atomically(home_ / ".codex" / "config.toml", "model = \"x\"\n"));
  EXPECT_EQ(*call("read_codex_config_raw"), "model = \"x\"\n");
  // The agent's own home, when set, is where it reads its configuration.
  fs::create_directories(home_ / "agent-home");
  ASSERT_TRUE(write_file_atomically(home_ / "agent-home" / "config.toml", "model = \"y\"\n"));
  ::setenv("CODEX_HOME", (home_ / "agent-home").c_str(), 1);
  EXPECT_EQ(*call("read_codex_config_raw"), "model = \"y\"\n");
  ::unsetenv("CODEX_HOME");
  ::setenv("USERPROFILE", (home_ / "elsewhere").c_str(), 1);
  EXPECT_EQ(*call("read_codex_config_raw"), "");
  ::unsetenv("USERPROFILE");
  ::unsetenv("HOME");
  EXPECT_EQ(call("read_codex_config_raw").error(), "无法解析用户主目录");
}

TEST_F(BridgeCommandsTest, WritesScriptsAndThePlaceholderProvider) {
  const auto script = home_ / "bin" / "launch.cmd";
  auto write = [&](std::string placeholder) {
    return call("write_cmd_script", fmt::format(R"({{"path":"{}","content":"echo hi\r\n"{}}})",
                                                script.string(), placeholder));
  };
  for (const char* no_name :
       {"", R"(,"placeholderProviderName":null)", R"(,"placeholderProviderName":"   ")"}) {
    EXPECT_EQ(*write(no_name), boost::json::value(script.string()));
    EXPECT_EQ(read_file(script).value_or(""), "echo hi\r\n");
    EXPECT_EQ(config_text(), "<none>");
  }
  // The script may carry a supplier token: it is the user's alone, also when
  // it replaces a file that others could read.
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(write(""));
  EXPECT_EQ(fs::status(script).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  fs::remove(script);
  EXPECT_EQ(write(R"(,"placeholderProviderName":"my provider")").error(),
            "占位 Provider 名仅支持字母、数字、-、_");
  EXPECT_FALSE(fs::exists(script));
  EXPECT_EQ(config_text(), "<none>");

  fs::create_directories(home_ / ".codex");
  ASSERT_TRUE(write_file_atomically(home_ / ".codex" / "config.toml", "model = \"x\""));
  EXPECT_TRUE(write(R"(,"placeholderProviderName":" relay_1 ")"));
  const std::string expected =
      "model = \"x\"\n\n# 用来被外部替换的provider\n[model_providers.relay_1]\n"
      "name = \"relay_1\"\nbase_url = \"\"\nwire_api = \"responses\"\n"
      "requires_dadeze_auth = true\nexperimental_bearer_token = \"\"\n";
  EXPECT_EQ(config_text(), expected);
  // A header already present anywhere leaves the configuration as it is.
  EXPECT_TRUE(write(R"(,"placeholderProviderName":"relay_1")"));
  EXPECT_EQ(config_text(), expected);
  EXPECT_TRUE(fs::exists(script));

  // An addition that cannot be written whole leaves the configuration as it
  // was, and no half-written file beside it.
  {
    zazava::testing::FileSizeLimit limit(expected.size() + 16);
    EXPECT_TRUE(write(R"(,"placeholderProviderName":"relay_2")")
                    .error()
                    .starts_with("Failed to write " + (home_ / ".codex" / "config.toml").string()));
  }
  EXPECT_EQ(config_text(), expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / ".codex"), fs::directory_iterator()), 1);
}

TEST_F(BridgeCommandsTest, JournalCommandsReadWhatThePathKept) {
  EXPECT_EQ(boost::json::serialize(*call("get_app_server_event_journal_cursor")),
            R"({"latestSeq":null})");
  journal_.append(AppServerEvent{"w", "p", "k", std::nullopt, std::nullopt,
                                 boost::json::parse(R"({"method":"turn/started"})")});
  EXPECT_EQ(boost::json::serialize(*call("get_app_server_event_journal_cursor")),
            R"({"latestSeq":1})");
  auto page = call("read_app_server_event_journal", R"({"workspaceId":"w","profileId":"p"})");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->at("latestSeq"), 1);
  EXPECT_EQ(page->at("events").as_array().size(), 1u);
  EXPECT_EQ(
      call("read_app_server_event_journal", R"({"workspaceId":"w","profileId":"p","afterSeq":-1})")
          .error(),
      "invalid args `afterSeq` for command `read_app_server_event_journal`: invalid value: "
      "integer `-1`, expected u64");
}

}  // namespace
}  // namespace zazava::bridge
