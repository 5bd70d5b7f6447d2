// The commands the desktop wires onto the bridge, called as a page calls
// them (through the dispatcher, with JSON arguments): the settings commands
// against a real application state, and the shell plug-in commands against
// stand-ins for the system's dialogs and login session.

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/json.hpp>

#include "common/log/log.h"
#include "desktop/app/agent_wiring.h"
#include "desktop/app/app_state_construction.h"
#include "desktop/app/broker_command_wiring.h"
#include "desktop/app/browser_host_commands.h"
#include "desktop/app/launch_intake.h"
#include "desktop/app/settings_command_wiring.h"
#include "desktop/app/shell_plugin_commands.h"
#include "desktop/app/workspace_wiring.h"
#include "desktop/bridge/command_dispatcher.h"
#include "desktop/settings/settings_document.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

struct SentEvent {
  std::string label;  // empty: every window
  std::string event;
  boost::json::value payload;
};

class RecordingWindows final : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view event, std::string_view payload) override {
    sent.push_back({"", std::string(event), boost::json::parse(payload)});
  }
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view event,
                                                 std::string_view payload) override {
    sent.push_back({"chat", std::string(event), boost::json::parse(payload)});
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view label, std::string_view event,
                    std::string_view payload) override {
    sent.push_back({std::string(label), std::string(event), boost::json::parse(payload)});
    return true;
  }
  std::vector<SentEvent> sent;
};

class SessionAutostart final : public platform::Autostart {
 public:
  std::expected<void, std::string> enable() override {
    if (failure) return std::unexpected(*failure);
    enabled = true;
    return {};
  }
  std::expected<void, std::string> disable() override {
    enabled = false;
    return {};
  }
  bool is_enabled() const override { return enabled; }
  bool enabled = false;
  std::optional<std::string> failure;
};

class ChosenFiles final : public platform::Dialogs {
 public:
  std::expected<std::vector<std::filesystem::path>, std::string> choose_files(
      const platform::FileDialogOptions& options) override {
    asked.push_back(options);
    return answer;
  }
  std::expected<void, std::string> message(platform::MessageLevel, std::string_view,
                                           std::string_view) override {
    return {};
  }
  std::expected<bool, std::string> confirm(std::string_view, std::string_view) override {
    return true;
  }
  std::vector<platform::FileDialogOptions> asked;
  std::vector<std::filesystem::path> answer;
};

// The user's programs, the notification service and the loop's exit, as
// the commands reach them.
class SessionShell final : public platform::Opener,
                           public platform::Notifier,
                           public platform::ProcessControl {
 public:
  std::expected<void, std::string> open(std::string_view target) override {
    opened.emplace_back(target);
    return {};
  }
  std::expected<void, std::string> notify(std::string_view title, std::string_view body) override {
    notices.emplace_back(std::string(title) + "|" + std::string(body));
    return {};
  }
  void exit(int code) override { exits.push_back(code); }
  void restart() override { restarted = true; }
  bool restart_requested() const override { return restarted; }

  std::vector<std::string> opened;
  std::vector<std::string> notices;
  std::vector<int> exits;
  bool restarted = false;
};

// The browser host with one window that has a browser session.
class OneBrowserSession final : public BrowserHostSessions {
 public:
  std::expected<HostWindowSession, std::string> resolve_host_window_session(
      std::string_view window_label) override {
    if (window_label != "detached-tab-1") {
      return std::unexpected(std::string(kBrowserHostNotAttached));
    }
    return HostWindowSession{"host-1", "browser-host::1"};
  }
  asio::awaitable<std::optional<std::string>> current_url(const HostWindowSession&) override {
    co_return url;
  }
  void apply_browser_host_event(std::string_view label, const std::optional<std::string>& at,
                                std::string_view kind,
                                const std::optional<std::string>& error) override {
    events.push_back(std::string(label) + " " + std::string(kind) + " " + at.value_or("-") + " " +
                     error.value_or("-"));
  }
  asio::awaitable<std::expected<void, std::string>> reload(const HostWindowSession&) override {
    co_return reload_result;
  }
  asio::awaitable<std::expected<BrowserHostStatus, std::string>> set_browser_picker(
      std::string_view window_label, bool enabled) override {
    pickers.push_back(std::string(window_label) + (enabled ? " on" : " off"));
    auto session = resolve_host_window_session(window_label);
    if (!session) co_return std::unexpected(session.error());
    co_return BrowserHostStatus{"host-1", "browser-host::1", url, true, "loadFinished", {}};
  }

  std::optional<std::string> url;
  std::expected<void, std::string> reload_result;
  std::vector<std::string> events;
  std::vector<std::string> pickers;
};

class CommandWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto state = new_app_state({folder_.path() / "data", std::nullopt, {}});
    ASSERT_TRUE(state) << state.error();
    state_ = *state;
    state_->window_events->attach(windows_);
    register_settings_commands(registry_, state_, desktop_settings_hooks(state_), autostart_,
                               blocking_);
    register_shell_plugin_commands(
        registry_, {web_views_, &dialogs_, blocking_, {}, &shell_, &shell_, &shell_});
    register_launch_intake_commands(registry_, state_);
    register_browser_host_commands(registry_, browser_host_);
    register_workspace_broker_commands(registry_, state_, io_.get_executor());
  }
  void TearDown() override {
    state_->window_events->detach();
    blocking_.join();
  }

  // The command's answer: its JSON value or its error text.
  bridge::CommandResult call(std::string command, std::string_view args = "{}",
                             std::string window = "main") {
    std::optional<bridge::CommandResult> answer;
    bridge::Invocation invocation{bridge::CallerWindow{window, window, "http://127.0.0.1:1", true},
                                  std::move(command), boost::json::parse(args)};
    asio::co_spawn(io_, dispatcher_.handle(std::move(invocation), bridge::Reply([&](auto result) {
                                             answer = std::move(result);
                                           })),
                   asio::detached);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!answer && std::chrono::steady_clock::now() < deadline)
      io_.run_one_for(50ms);
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::unexpected("no answer"));
  }

  zazava::testing::TempFolder folder_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  asio::thread_pool blocking_{1};
  platform::WebViewHost web_views_{io_.get_executor(), platform::BrowserLaunchOptions{}};
  std::shared_ptr<AppState> state_;
  RecordingWindows windows_;
  SessionAutostart autostart_;
  ChosenFiles dialogs_;
  SessionShell shell_;
  std::shared_ptr<OneBrowserSession> browser_host_ = std::make_shared<OneBrowserSession>();
  bridge::CommandRegistry registry_;
  bridge::CommandDispatcher dispatcher_{registry_, io_.get_executor()};
};

TEST_F(CommandWiringTest, SettingsChangesAreStoredAndAnnouncedToEveryWindow) {
  EXPECT_EQ(call("get_app_settings")->at("appLanguage"), "system");

  auto updated = call("update_app_settings", R"({"settings":{"appLanguage":"zh-CN"}})");
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(updated->at("appLanguage"), "zh-CN");
  EXPECT_EQ(call("get_app_settings")->at("appLanguage"), "zh-CN");
  ASSERT_EQ(windows_.sent.size(), 1u);
  EXPECT_EQ(windows_.sent[0].label, "");
  EXPECT_EQ(windows_.sent[0].event, "zazava://app-settings-updated");
  EXPECT_EQ(windows_.sent[0].payload.at("appLanguage"), "zh-CN");
  auto stored = settings::load_app_settings_document(state_->app_state_db);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->app_language, "zh-CN");

  // A preview is current and announced, but not stored.
  EXPECT_EQ(
      call("preview_app_settings", R"({"settings":{"appLanguage":"en-US"}})")->at("appLanguage"),
      "en-US");
  EXPECT_EQ(call("get_app_settings")->at("appLanguage"), "en-US");
  EXPECT_EQ(windows_.sent.size(), 2u);
  EXPECT_EQ((*settings::load_app_settings_document(state_->app_state_db))->app_language, "zh-CN");

  // Arguments the record reader refuses change nothing.
  auto refused = call("update_app_settings", R"({"settings":5})");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(
      "invalid args `settings` for command `update_app_settings`: invalid type"))
      << refused.error();
  EXPECT_FALSE(call("update_app_settings", "{}"));
  EXPECT_EQ(windows_.sent.size(), 2u);
  EXPECT_EQ(call("get_app_settings")->at("appLanguage"), "en-US");
}

// The Vantor text may not be cleared while a thread has its switch on.
TEST_F(CommandWiringTest, ClearingVantorInstructionsWaitsForTheThreadSwitches) {
  ASSERT_TRUE(
      call("update_app_settings", R"({"settings":{"codexVantorInstructions":"Be brief."}})"));
  state_->vantor_instructions.replace({1, {{"thread-1", true, 5}}});
  const auto sent = windows_.sent.size();

  auto refused = call("update_app_settings", R"({"settings":{"codexVantorInstructions":"  "}})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Vantor instructions cannot be cleared while one or more threads have Vantor enabled");
  EXPECT_FALSE(call("preview_app_settings", R"({"settings":{}})"));
  EXPECT_EQ(call("get_app_settings")->at("codexVantorInstructions"), "Be brief.");
  EXPECT_EQ(
      (*settings::load_app_settings_document(state_->app_state_db))->codex_vantor_instructions,
      "Be brief.");
  EXPECT_EQ(windows_.sent.size(), sent);

  // A switch pending off does not hold the text.
  state_->vantor_instructions.replace({2, {{"thread-1", false, 6}}});
  auto cleared = call("update_app_settings", R"({"settings":{}})");
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_TRUE(cleared->at("codexVantorInstructions").is_null());
}

TEST_F(CommandWiringTest, LaunchAtLoginAnswersWhatTheSessionReports) {
  EXPECT_EQ(*call("get_launch_on_startup_enabled"), false);
  EXPECT_EQ(*call("set_launch_on_startup_enabled", R"({"enabled":true})"), true);
  EXPECT_TRUE(autostart_.enabled);
  EXPECT_EQ(*call("get_launch_on_startup_enabled"), true);
  autostart_.failure = "autostart folder is read-only";
  EXPECT_EQ(call("set_launch_on_startup_enabled", R"({"enabled":true})").error(),
            "autostart folder is read-only");
  EXPECT_EQ(*call("set_launch_on_startup_enabled", R"({"enabled":false})"), false);
  EXPECT_FALSE(call("set_launch_on_startup_enabled", R"({"enabled":"yes"})"));
}

TEST_F(CommandWiringTest, FileDialogsAnswerNullOnePathOrTheList) {
  // Cancelled.
  EXPECT_TRUE(call("plugin:dialog|open", R"({"options":{"multiple":false}})")->is_null());
  dialogs_.answer = {"/home/u/project"};
  EXPECT_EQ(*call("plugin:dialog|open",
                  R"({"options":{"directory":true,"defaultPath":"/home/u","filters":[]}})"),
            "/home/u/project");
  dialogs_.answer = {"/tmp/a.zip", "/tmp/b.zip"};
  EXPECT_EQ(boost::json::serialize(
                *call("plugin:dialog|open", R"({"options":{"multiple":true,"title":"Pick"}})")),
            R"(["/tmp/a.zip","/tmp/b.zip"])");
  dialogs_.answer = {"/tmp/export.zip"};
  EXPECT_EQ(
      *call("plugin:dialog|save", R"({"options":{"defaultPath":"export.zip","directory":true}})"),
      "/tmp/export.zip");

  ASSERT_EQ(dialogs_.asked.size(), 4u);
  EXPECT_TRUE(dialogs_.asked[1].directory);
  EXPECT_EQ(dialogs_.asked[1].default_path, "/home/u");
  EXPECT_TRUE(dialogs_.asked[2].multiple);
  EXPECT_EQ(dialogs_.asked[2].title, "Pick");
  // A save dialog picks one file, never a folder.
  EXPECT_TRUE(dialogs_.asked[3].save);
  EXPECT_FALSE(dialogs_.asked[3].directory);
  EXPECT_FALSE(dialogs_.asked[3].multiple);

  EXPECT_FALSE(call("plugin:dialog|open", R"({"options":{"multiple":"no"}})"));
}

// Only web and mail addresses and existing absolute paths reach the user's
// programs: a file: or program-launching address, a relative path or one
// with control characters never does.
TEST_F(CommandWiringTest, OpenerHandsOnlyCheckedTargetsToTheUsersPrograms) {
  const auto file = folder_.path() / "notes.txt";
  std::ofstream(file) << "x";
  const auto script = folder_.path() / "run.sh";
  std::ofstream(script) << "x";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const auto launcher = folder_.path() / "app.Desktop";
  std::ofstream(launcher) << "x";
  struct Case {
    std::string command;
    std::string args;
    std::optional<std::string> opened;  // none: refused
  };
  const std::vector<Case> cases = {
      {"plugin:opener|open_url", R"({"url":"https://example.com/a?b=1"})",
       "https://example.com/a?b=1"},
      {"plugin:opener|open_url", R"({"url":"HTTP://example.com"})", "HTTP://example.com"},
      {"plugin:opener|open_url", R"({"url":"mailto:someone@example.com"})",
       "mailto:someone@example.com"},
      {"plugin:opener|open_url", R"({"url":"file:///etc/passwd"})", std::nullopt},
      {"plugin:opener|open_url", R"({"url":"javascript:run"})", std::nullopt},
      {"plugin:opener|open_url", R"({"url":"-e https://x"})", std::nullopt},
      {"plugin:opener|open_url", R"({"url":"https://x\ny"})", std::nullopt},
      {"plugin:opener|open_url", R"({"url":"https:"})", std::nullopt},
      {"plugin:opener|open_url", R"({})", std::nullopt},
      {"plugin:opener|open_path", R"({"path":")" + file.string() + R"("})", file.string()},
      {"plugin:opener|open_url", R"({"url":"tel:+123"})", "tel:+123"},
      {"plugin:opener|open_path", R"({"path":")" + folder_.path().string() + R"("})",
       folder_.path().string()},
      {"plugin:opener|open_path", R"({"path":"notes.txt"})", std::nullopt},
      // The opener could run these instead of showing them.
      {"plugin:opener|open_path", R"({"path":")" + script.string() + R"("})", std::nullopt},
      {"plugin:opener|open_path", R"({"path":")" + launcher.string() + R"("})", std::nullopt},
      {"plugin:opener|open_path", R"({"path":"/dev/null"})", std::nullopt},
      {"plugin:opener|reveal_item_in_dir", R"({"path":")" + script.string() + R"("})",
       folder_.path().string()},
      {"plugin:opener|open_path", R"({"path":")" + (folder_.path() / "gone").string() + R"("})",
       std::nullopt},
      {"plugin:opener|reveal_item_in_dir", R"({"path":")" + file.string() + R"("})",
       folder_.path().string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    shell_.opened.clear();
    auto answer = call(c.command, c.args);
    if (c.opened) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(shell_.opened, std::vector<std::string>{*c.opened});
    } else {
      EXPECT_FALSE(answer);
      EXPECT_TRUE(shell_.opened.empty());
    }
  }
}

TEST_F(CommandWiringTest, NotificationsAreAllowedAndReachTheService) {
  EXPECT_EQ(*call("plugin:notification|is_permission_granted"), true);
  EXPECT_EQ(*call("plugin:notification|request_permission"), "granted");
  EXPECT_TRUE(call("plugin:notification|notify",
                   R"({"options":{"title":"Turn done","body":"3 files","sound":"x"}})"));
  EXPECT_TRUE(call("plugin:notification|notify", R"({"options":{"title":"No body"}})"));
  EXPECT_FALSE(call("plugin:notification|notify", R"({"options":{"body":"no title"}})"));
  EXPECT_EQ(shell_.notices, (std::vector<std::string>{"Turn done|3 files", "No body|"}));
}

TEST_F(CommandWiringTest, ExitAndRestartGoThroughTheOrderedExit) {
  EXPECT_TRUE(call("plugin:process|exit", R"({"code":3})"));
  EXPECT_TRUE(call("plugin:process|exit"));
  EXPECT_FALSE(call("plugin:process|exit", R"({"code":"3"})"));
  EXPECT_EQ(shell_.exits, (std::vector<int>{3, 0}));
  EXPECT_TRUE(call("plugin:process|restart"));
  EXPECT_TRUE(shell_.restarted);
}

// Folders handed over by later launches wait for the front end, which hears
// of each batch and takes the queue once.
TEST_F(CommandWiringTest, WorkspaceFoldersOfLaterLaunchesAreAnnouncedAndTakenOnce) {
  queue_workspace_open_paths(*state_, {});
  EXPECT_TRUE(windows_.sent.empty());
  queue_workspace_open_paths(*state_, {"/w/one"});
  queue_workspace_open_paths(*state_, {"/w/two", "/w/three"});
  ASSERT_EQ(windows_.sent.size(), 2u);
  EXPECT_EQ(windows_.sent[1].event, "zazava://workspace-open-requested");
  EXPECT_EQ(boost::json::serialize(windows_.sent[1].payload), R"({"paths":["/w/two","/w/three"]})");
  EXPECT_EQ(boost::json::serialize(*call("take_pending_workspace_open_paths")),
            R"(["/w/one","/w/two","/w/three"])");
  EXPECT_EQ(boost::json::serialize(*call("take_pending_workspace_open_paths")), "[]");
}

// A window without a browser session gets the host's error and changes
// nothing; one with a session is reloaded, the attempt recorded first.
TEST_F(CommandWiringTest, BrowserHostCommandsActOnTheCallingWindowsSession) {
  const std::string_view commands[] = {"browser_host_reload", "browser_host_get_devtools_state",
                                       "browser_use_stop"};
  for (auto command : commands) {
    EXPECT_EQ(call(std::string(command), "{}", "main").error(), kBrowserHostNotAttached);
  }
  EXPECT_TRUE(browser_host_->events.empty());

  EXPECT_EQ(
      boost::json::serialize(*call("browser_host_get_devtools_state", "{}", "detached-tab-1")),
      R"({"open":false})");
  // A page whose address cannot be read: the answer has no currentUrl.
  EXPECT_EQ(boost::json::serialize(*call("browser_host_reload", "{}", "detached-tab-1")),
            R"({"hostWindowId":"host-1","webviewLabel":"browser-host::1","currentUrl":null,)"
            R"("visible":true,"phase":"loadStarted","error":null})");
  browser_host_->url = "https://example.com/";
  browser_host_->reload_result = std::unexpected(std::string("web view refused"));
  EXPECT_EQ(call("browser_host_reload", "{}", "detached-tab-1").error(), "web view refused");
  EXPECT_EQ(
      browser_host_->events,
      (std::vector<std::string>{"browser-host::1 loadStarted - -",
                                "browser-host::1 loadStarted https://example.com/ -",
                                "browser-host::1 error https://example.com/ web view refused"}));

  EXPECT_EQ((*call("browser_use_stop", "{}", "detached-tab-1")).at("phase"), "loadFinished");
  EXPECT_EQ(browser_host_->pickers, (std::vector<std::string>{"main off", "detached-tab-1 off"}));
}

TEST_F(CommandWiringTest, PageLogLinesGoToTheWebViewLog) {
  const auto logs = folder_.path() / "logs";
  ASSERT_TRUE(log::init_logging({.folder = logs,
                                 .file_stem = "zazava",
                                 .webview_file_stem = "zazava-webview",
                                 .write_to_stdout = false}));
  EXPECT_TRUE(call("plugin:log|log", R"({"level":"warn","message":"[shell] slow start"})"));
  EXPECT_TRUE(call("plugin:log|log", R"({"level":5,"message":"[shell] numbered level"})"));
  EXPECT_TRUE(call("plugin:log|log", R"({"level":"debug","message":"below the level"})"));
  EXPECT_EQ(call("plugin:log|log", R"({"level":"loud","message":"x"})").error(),
            "invalid log level");
  EXPECT_FALSE(call("plugin:log|log", R"({"level":"info"})"));
  log::flush_logs();
  std::ifstream in(logs / "zazava-webview.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[WARN][webview] [shell] slow start\n"), std::string::npos);
  EXPECT_NE(text.str().find("[ERROR][webview] [shell] numbered level\n"), std::string::npos);
  EXPECT_EQ(text.str().find("below the level"), std::string::npos);
}

TEST_F(CommandWiringTest, WindowCommandsNeedAWindowAndZoomAPositiveNumber) {
  EXPECT_EQ(call("plugin:window|minimize", R"({"label":"main"})").error(), "window not found");
  EXPECT_EQ(call("plugin:window|is_maximized").error(), "window not found");
  EXPECT_TRUE(call("plugin:window|start_dragging", R"({"label":"main"})")->is_null());
  EXPECT_EQ(call("plugin:webview|set_webview_zoom", R"({"value":0})").error(),
            "invalid zoom value");
  EXPECT_EQ(call("plugin:webview|set_webview_zoom", R"({"value":1.25})").error(),
            "window not found");

  EXPECT_EQ(page_zoom_script(1), "document.documentElement.style.removeProperty('zoom')");
  EXPECT_EQ(page_zoom_script(1.25), "document.documentElement.style.setProperty('zoom', '1.25')");
  for (double refused : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(page_zoom_script(refused), std::nullopt) << refused;
  }
}

TEST_F(CommandWiringTest, DetachedDiagnosticsArriveAsEventsUnderTheRequestId) {
  for (auto [args, id] :
       {std::pair{R"({"requestId":"  abc "})", std::string("abc")},
        std::pair{R"({"requestId":"   "})", std::string()}, std::pair{"{}", std::string()}}) {
    windows_.sent.clear();
    EXPECT_TRUE(call("request_detached_workspace_diagnostics", args)->is_null());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (windows_.sent.size() < 2 && std::chrono::steady_clock::now() < deadline)
      io_.run_one_for(50ms);
    ASSERT_EQ(windows_.sent.size(), 2u) << args;
    const auto& started = windows_.sent[0];
    const auto& finished = windows_.sent[1];
    EXPECT_EQ(started.event, "zazava://detached-workspace-diagnostics-updated");
    EXPECT_EQ(started.payload.at("status"), "started");
    EXPECT_FALSE(started.payload.as_object().contains("diagnostics"));
    EXPECT_EQ(finished.payload.at("status"), "finished");
    EXPECT_EQ(finished.payload.at("requestId"), started.payload.at("requestId"));
    const auto request_id = std::string(started.payload.at("requestId").as_string());
    if (!id.empty()) {
      EXPECT_EQ(request_id, id);
    } else {
      EXPECT_EQ(request_id.size(), 36u) << "a fresh UUID";
    }
    EXPECT_EQ(finished.payload.at("diagnostics").at("infoFilePresent"), false);
  }
}

TEST_F(CommandWiringTest, BrokerCommandsTidyUpWithoutStartingABroker) {
  const auto info_path = state_->data_dir / "workspace-session-broker.json";
  auto none = call("get_detached_workspace_diagnostics");
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->at("infoFilePresent"), false);
  EXPECT_EQ(none->at("lastError"), nullptr);
  EXPECT_EQ(none->at("sessions"), boost::json::array{});

  std::ofstream(info_path) << "not json";
  auto broken = call("get_detached_workspace_diagnostics");
  EXPECT_EQ(broken->at("infoFilePresent"), true);
  EXPECT_EQ(broken->at("staleBrokerInfo"), true);
  EXPECT_TRUE(broken->at("lastError").is_string());
  auto terminated = call("terminate_detached_workspace_broker");
  ASSERT_TRUE(terminated) << terminated.error();
  EXPECT_EQ(terminated->at("infoFilePresent"), false);
  EXPECT_FALSE(std::filesystem::exists(info_path));

  EXPECT_TRUE(call("reap_detached_workspace_orphans_now"));
  auto session = call("terminate_detached_workspace_session",
                      R"({"workspaceId":"w1","sessionProfileId":"detached::tab::1"})");
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(session->at("totalSessions"), 0);
  EXPECT_FALSE(call("terminate_detached_workspace_session", R"({"workspaceId":"w1"})"));
}

TEST_F(CommandWiringTest, ThreadAndTurnCommandsReachTheAgentSideOfTheState) {
  wire_agent_sessions(state_, io_.get_executor(), blocking_.get_executor());
  wire_conversations(registry_, state_,
                     make_workspaces(*state_, io_.get_executor(), blocking_, windows_),
                     io_.get_executor(), blocking_.get_executor());
  ASSERT_TRUE(state_->workspace_sessions);
  ASSERT_TRUE(state_->conversations);
  ASSERT_TRUE(state_->app_server_events);
  struct Case {
    std::string command, args, error;
  };
  for (const auto& c : std::vector<Case>{
           {"start_thread", R"({"workspaceId":"nope"})", "workspace not found"},
           {"list_threads", R"({"workspaceId":"nope"})", "workspace not found"},
           {"rename_thread", R"({"workspaceId":"w","threadId":"t","name":" \t "})",
            "thread 标题不能为空"},
           {"resolve_thread_import", R"({"threadId":"  "})", "thread id is required"},
           {"search_thread_occurrences", R"({"workspaceId":"w","threadId":"t","searchTerm":" "})",
            "thread history search term is required"},
           {"send_user_message", R"({"workspaceId":"nope","threadId":"t","text":"hi"})",
            "workspace not found"},
           {"send_user_message", R"({"workspaceId":"w","threadId":"t"})",
            "invalid args `text` for command `send_user_message`"},
           {"respond_to_server_request",
            R"({"workspaceId":"nope","requestId":3,"result":{},"threadId":"t"})",
            "workspace not found"},
           {"unsubscribe_thread", R"({"workspaceId":"nope","threadId":"t"})",
            "workspace not found"},
           {"resume_thread", R"({"workspaceId":"nope","threadId":"t"})", "workspace not found"},
           {"list_thread_turns", R"({"workspaceId":"nope","threadId":"t"})", "workspace not found"},
           {"list_thread_items", R"({"workspaceId":"nope","threadId":"t"})", "workspace not found"},
           {"read_thread_runtime_status", R"({"workspaceId":"nope","threadId":"t"})",
            "workspace not found"},
           {"archive_thread", R"({"workspaceId":"nope","threadId":"t"})", "workspace not found"},
           {"compact_thread", R"({"workspaceId":"nope","threadId":"t"})", "workspace not found"},
           {"turn_steer", R"({"workspaceId":"nope","threadId":"t","turnId":"u","text":"more"})",
            "workspace not found"},
           {"turn_interrupt", R"({"workspaceId":"nope","threadId":"t","turnId":"u"})",
            "workspace not found"}}) {
    auto answer = call(c.command, c.args);
    ASSERT_FALSE(answer) << c.command;
    EXPECT_EQ(answer.error().substr(0, c.error.size()), c.error) << c.command;
  }
}

TEST_F(CommandWiringTest, WorkspacesLeaveTheThreadsOfSymphonyWorkUnitsOut) {
  {
    SQLite::Database symphony((state_->data_dir / "symphony.sqlite").string(),
                              SQLite::OPEN_READWRITE);
    symphony.exec(
        "INSERT INTO symphony_work_units (child_thread_id, root_thread_id, title, workflow_state, "
        "execution_state, visibility_state, metadata_json, created_at_ms, updated_at_ms) "
        "VALUES ('child-1', 'root-1', 't', 'todo', 'idle', 'visible', '{}', 1, 1)");
  }
  auto children = workspace_services(*state_).symphony_child_thread_ids();
  ASSERT_TRUE(children) << children.error();
  EXPECT_EQ(*children, workspaces::IdSet{"child-1"});
}

}  // namespace
}  // namespace zazava::app
