// The desktop program as a whole: start-up to "setup-complete" with and
// without a display, the main window's screenshot over the DevTools port,
// the exit steps in order and once, also for a signal at any point of
// start-up, no child left behind (also after kill -9), the modes of what it
// keeps, the hand-over of a second launch (also one without a runtime
// folder), and a failing helper role.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/detail/base64.hpp>
#include <cstring>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/process/child_process.h"
#include "common/process/tests/test_support.h"
#include "desktop/app/remote_debugging_port.h"
#include "tests/e2e/cdp_test_client.h"

namespace zazava::e2e {
namespace {

using namespace std::chrono_literals;
using process::testing::eventually;
using process::testing::process_ended;
using process::testing::TempDir;

const std::filesystem::path kZazava =
    std::filesystem::path(ZAZAVA_BINARY_DIR) / "desktop" / "zazava";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every process whose parent chain leads to `root`.
std::set<pid_t> descendants(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_text(entry.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    children[ppid].push_back(std::stoi(name));
  }
  std::set<pid_t> found;
  std::vector<pid_t> queue{root};
  while (!queue.empty()) {
    pid_t pid = queue.back();
    queue.pop_back();
    for (pid_t child : children[pid]) {
      if (found.insert(child).second) queue.push_back(child);
    }
  }
  return found;
}

bool all_ended(const std::set<pid_t>& pids) {
  for (pid_t pid : pids) {
    if (!process_ended(pid)) return false;
  }
  return true;
}

std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++count;
  return count;
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The exit of a run, from its request on: every exit step once, in order,
// then the loop's end; and no panic anywhere.
void expect_orderly_exit(const std::string& log) {
  EXPECT_EQ(log.find("panic"), std::string::npos) << log;
  auto position = log.find("[zazava app] exit requested code=0");
  ASSERT_NE(position, std::string::npos) << log;
  for (const char* line :
       {"exit step=remove-mobile-core-info", "exit step=account-gateway", "exit step=zelm",
        "exit step=mobile-gateway", "[zazava app] run loop exit"}) {
    auto found = log.find(line, position);
    ASSERT_NE(found, std::string::npos) << line << "\n" << log;
    EXPECT_EQ(occurrences(log, line), 1u) << line << "\n" << log;
    position = found;
  }
}

class DesktopStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = process::current_environment();
    env_.erase("DISPLAY");
    env_.erase("WAYLAND_DISPLAY");
    for (auto [name, folder] :
         {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_STATE_HOME", "state"},
          std::pair{"XDG_RUNTIME_DIR", "run"}, std::pair{"XDG_CONFIG_HOME", "config"}}) {
      std::filesystem::create_directories(temp_.path() / folder);
      ::chmod((temp_.path() / folder).c_str(), 0700);
      env_[name] = (temp_.path() / folder).string();
    }
  }
  void TearDown() override {
    for (auto& child : children_) {
      if (child.running()) child.terminate_blocking(5s, true);
    }
    if (xvfb_ && xvfb_->running()) xvfb_->terminate_blocking(5s);
  }

  std::filesystem::path data_dir() const { return temp_.path() / "data" / "ai.zazava.tolmen"; }
  std::filesystem::path output(int n) const {
    return temp_.path() / ("out-" + std::to_string(n) + ".txt");
  }

  // Starts zazava with `args`; its stdout and stderr go to output(index).
  process::ChildProcess& launch(std::vector<std::string> args) {
    process::SpawnOptions options;
    options.program = kZazava;
    options.args = std::move(args);
    options.env = env_;
    options.working_dir = temp_.path();
    const auto out = output(static_cast<int>(children_.size()));
    options.stdout_ = process::Stdio::file(out);
    options.stderr_ = process::Stdio::file(out);
    auto child = process::spawn_process(io_.get_executor(), options);
    EXPECT_TRUE(child) << (child ? "" : child.error());
    children_.push_back(std::move(*child));
    return children_.back();
  }

  bool wait_for_output(int index, const std::string& needle,
                       std::chrono::milliseconds limit = 45s) {
    return eventually([&] { return read_text(output(index)).find(needle) != std::string::npos; },
                      limit);
  }

  void use_xvfb() {
    process::SpawnOptions options;
    options.program = "Xvfb";
    options.args = {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
    options.stdout_ = process::Stdio::file(temp_.path() / "xvfb.txt");
    options.stderr_ = process::Stdio::null();
    auto xvfb = process::spawn_process(io_.get_executor(), options);
    ASSERT_TRUE(xvfb) << (xvfb ? "" : xvfb.error());
    xvfb_.emplace(std::move(*xvfb));
    ASSERT_TRUE(eventually(
        [&] { return read_text(temp_.path() / "xvfb.txt").find('\n') != std::string::npos; }, 10s));
    std::string number = read_text(temp_.path() / "xvfb.txt");
    number.erase(number.find('\n'));
    env_["DISPLAY"] = ":" + number;
  }

  // The main window's page, captured over the UI browser's debugging port.
  // The window starts on a blank page and then navigates to the front end;
  // a capture that races that navigation finds no attached page, so it is
  // tried again until it yields an image.
  std::string capture_main_window(std::uint16_t port) {
    std::string png;
    eventually(
        [&] {
          try {
            png = try_capture_main_window(port);
          } catch (const std::exception&) {
            png.clear();
          }
          return !png.empty();
        },
        20s);
    return png;
  }

  std::string try_capture_main_window(std::uint16_t port) {
    boost::json::value targets;
    EXPECT_TRUE(eventually(
        [&] {
          try {
            targets = http_get_json(port, "/json/list");
            return targets.as_array().size() > 0;
          } catch (const std::exception&) {
            return false;
          }
        },
        20s));
    for (const auto& target : targets.as_array()) {
      const auto& object = target.as_object();
      if (object.at("type") != "page") continue;
      std::string url(object.at("webSocketDebuggerUrl").as_string());
      CdpTarget page(port, url.substr(url.find('/', std::string("ws://").size())));
      // A hidden window is minimised off-screen: bring it back to capture it.
      auto window = page.call("Browser.getWindowForTarget");
      page.call("Browser.setWindowBounds",
                {{"windowId", window.at("windowId")}, {"bounds", {{"windowState", "normal"}}}});
      page.call("Browser.setWindowBounds",
                {{"windowId", window.at("windowId")},
                 {"bounds", {{"left", 0}, {"top", 0}, {"width", 800}, {"height", 600}}}});
      auto shot = page.call("Page.captureScreenshot", {{"format", "png"}});
      std::string base64(shot.at("data").as_string());
      std::string png(beast::detail::base64::decoded_size(base64.size()), '\0');
      auto decoded = beast::detail::base64::decode(png.data(), base64.data(), base64.size());
      png.resize(decoded.first);
      return png;
    }
    return {};
  }

  // Start-up, window, screenshot, exit request: the whole life of a run.
  void run_full_cycle() {
    const auto port = app::pick_free_loopback_port();
    ASSERT_TRUE(port);
    auto& zazava = launch({"--remote-debugging-port=" + std::to_string(*port)});
    ASSERT_TRUE(wait_for_output(0, "phase=setup-complete count=1 labels=main"))
        << read_text(output(0));
    const std::string started = read_text(output(0));
    std::size_t position = 0;
    for (const char* phase :
         {"after-state", "after-mobile-core", "after-browser-mcp", "after-main-window",
          "after-browser-host", "after-dynamic-island", "setup-complete"}) {
      auto found = started.find(std::string("phase=") + phase, position);
      ASSERT_NE(found, std::string::npos) << phase;
      position = found;
    }
    EXPECT_TRUE(std::filesystem::exists(data_dir() / "app-state.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(data_dir() / "symphony.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(temp_.path() / "state" / "ai.zazava.tolmen" / "logs" /
                                        "zazava.log"));

    // What the program keeps is the user's alone.
    const auto logs = temp_.path() / "state" / "ai.zazava.tolmen" / "logs";
    for (const auto& [path, mode] :
         std::initializer_list<std::pair<std::filesystem::path, unsigned>>{
             {data_dir(), 0700},
             {data_dir() / "status-card-plugin-cache", 0700},
             {data_dir() / "app-state.sqlite", 0600},
             {data_dir() / "instance.lock", 0600},
             {logs, 0700},
             {logs / "zazava.log", 0600},
             {logs / "zazava-webview.log", 0600},
             {logs / "chromium.log", 0600}}) {
      EXPECT_EQ(mode_of(path), mode) << path;
    }

    const std::string png = capture_main_window(*port);
    ASSERT_GT(png.size(), 100u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    const auto children = descendants(zazava.pid());
    EXPECT_FALSE(children.empty());
    ASSERT_TRUE(zazava.send_signal(SIGTERM));
    auto status = zazava.wait_for(20s);
    ASSERT_TRUE(status) << read_text(output(0));
    EXPECT_TRUE(status->success()) << status->describe();
    EXPECT_TRUE(eventually([&] { return all_ended(children); }, 5s));

    expect_orderly_exit(read_text(output(0)));
  }

  // The stored documents as the database holds them, byte for byte.
  std::string stored_documents() {
    process::SpawnOptions options;
    options.program = "sqlite3";
    options.args = {(data_dir() / "app-state.sqlite").string(),
                    "SELECT key, hex(value_json), updated_at_ms FROM app_documents ORDER BY key"};
    auto run = process::run_captured(options);
    EXPECT_TRUE(run && run->status.success()) << (run ? run->status.describe() : run.error());
    return run ? run->out : std::string();
  }

  boost::asio::io_context io_;
  TempDir temp_;
  process::Environment env_;
  std::deque<process::ChildProcess> children_;  // references stay valid
  std::optional<process::ChildProcess> xvfb_;
};

TEST_F(DesktopStartupTest, HeadlessStartWindowAndOrderlyExit) {
  run_full_cycle();
}

TEST_F(DesktopStartupTest, StartWindowAndOrderlyExitUnderXvfb) {
  use_xvfb();
  run_full_cycle();
}

TEST_F(DesktopStartupTest, KillNineEndsEveryChild) {
  auto& zazava = launch({});
  ASSERT_TRUE(wait_for_output(0, "phase=setup-complete")) << read_text(output(0));
  const auto children = descendants(zazava.pid());
  ASSERT_FALSE(children.empty());
  ASSERT_TRUE(zazava.send_signal(SIGKILL));
  zazava.wait();
  EXPECT_TRUE(eventually([&] { return all_ended(children); }, 2500ms));
}

// A signal that asks the program to end, at any point of its start-up or
// after it, ends it as an exit request does: code 0, every exit step once,
// no panic, no child left.
TEST_F(DesktopStartupTest, SignalsAtAnyPointOfStartUpEndTheProgramInOrder) {
  struct Case {
    const char* reached;  // the log line after which the signal goes
    int signal;
  };
  int index = 0;
  for (const Case& c :
       {Case{"[zazava sentry]", SIGTERM}, Case{"[zazava app] setup start", SIGTERM},
        Case{"[zazava window-create] start", SIGTERM}, Case{"phase=setup-complete", SIGHUP}}) {
    SCOPED_TRACE(std::string(c.reached) + " " + ::strsignal(c.signal));
    auto& zazava = launch({});
    ASSERT_TRUE(wait_for_output(index, c.reached)) << read_text(output(index));
    const auto children = descendants(zazava.pid());
    ASSERT_TRUE(zazava.send_signal(c.signal));
    auto status = zazava.wait_for(30s);
    ASSERT_TRUE(status) << read_text(output(index));
    EXPECT_TRUE(status->success()) << status->describe() << "\n" << read_text(output(index));
    expect_orderly_exit(read_text(output(index)));
    EXPECT_TRUE(eventually([&] { return all_ended(children); }, 5s));
    ++index;
  }
}

// A second launch whose environment has no runtime folder meets the running
// instance all the same: it hands over before it reads or writes anything
// the first one keeps.
TEST_F(DesktopStartupTest, ASecondLaunchWithoutARuntimeFolderLeavesTheDocumentsAlone) {
  auto& first = launch({});
  ASSERT_TRUE(wait_for_output(0, "phase=setup-complete")) << read_text(output(0));
  const std::string before = stored_documents();
  ASSERT_NE(before.find("app_settings|"), std::string::npos) << before;

  env_.erase("XDG_RUNTIME_DIR");
  auto& second = launch({"--zazava-open-workspace", "/tmp/elsewhere"});
  auto status = second.wait_for(15s);
  ASSERT_TRUE(status) << read_text(output(1));
  EXPECT_TRUE(status->success()) << status->describe() << "\n" << read_text(output(1));
  EXPECT_TRUE(wait_for_output(0,
                              "[zazava single-instance] secondary launch "
                              "args=[--zazava-open-workspace, /tmp/elsewhere]",
                              10s))
      << read_text(output(0));
  EXPECT_EQ(read_text(output(1)).find("setup start"), std::string::npos) << read_text(output(1));
  EXPECT_EQ(stored_documents(), before);
  first.send_signal(SIGTERM);
  EXPECT_TRUE(first.wait_for(20s)) << read_text(output(0));
}

TEST_F(DesktopStartupTest, SecondLaunchHandsItsArgumentsToTheFirst) {
  auto& first = launch({});
  ASSERT_TRUE(wait_for_output(0, "phase=setup-complete")) << read_text(output(0));
  auto& second =
      launch({"--zazava-open-workspace", "/tmp/some folder", "zazava://import/v1?payload=e30"});
  auto status = second.wait_for(15s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success()) << status->describe();
  EXPECT_TRUE(
      wait_for_output(0,
                      "[zazava single-instance] secondary launch args=[--zazava-open-workspace, "
                      "/tmp/some folder, zazava://import/v1?payload=e30]",
                      10s))
      << read_text(output(0));
  // Its deep link reached the deep-link facility's listeners.
  EXPECT_NE(read_text(output(0)).find("[zazava deep-link] received url=zazava://import/v1"),
            std::string::npos);
  EXPECT_EQ(read_text(output(1)).find("setup start"), std::string::npos);
  first.send_signal(SIGTERM);
  EXPECT_TRUE(first.wait_for(20s)) << read_text(output(0));
}

// A database that cannot be opened stops start-up before any window, with
// the database's message, and leaves no child behind.
TEST_F(DesktopStartupTest, UnopenableDatabaseStopsTheProgramBeforeAnyWindow) {
  std::filesystem::create_directories(data_dir());
  std::ofstream(data_dir() / "app-state.sqlite")
      << "this is not a database, only some text that fills the header page";
  auto& zazava = launch({});
  auto status = zazava.wait_for(30s);
  ASSERT_TRUE(status) << read_text(output(0));
  EXPECT_EQ(status->code, 101) << status->describe();
  const std::string log = read_text(output(0));
  EXPECT_NE(log.find("failed to initialize app-state sqlite "), std::string::npos) << log;
  EXPECT_EQ(log.find("phase=after-state"), std::string::npos) << log;
  EXPECT_EQ(log.find("[zazava webview] browser started"), std::string::npos) << log;
  EXPECT_TRUE(descendants(zazava.pid()).empty());
}

TEST_F(DesktopStartupTest, FailingHelperRolePrintsItsPrefixAndExits101) {
  auto& broker = launch({"__terminal_broker"});
  auto status = broker.wait_for(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 101);
  EXPECT_EQ(read_text(output(0)),
            "terminal broker bootstrap failed: missing terminal broker info path\n");
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

}  // namespace
}  // namespace zazava::e2e
