#include "desktop/platform/web_view_host.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/serialize.hpp>
#include <fstream>
#include <iostream>

#include "common/process/tests/test_support.h"

namespace zazava::platform {
namespace {

using namespace std::chrono_literals;
namespace json = boost::json;
using process::testing::TempDir;

const std::string kPage =
    "data:text/html,<title>Zazava test</title><body style='background:%23123'>"
    "<h1>hello</h1><script>window.seenShim = window.__ZAZAVA_SHIM__ === 42;</script>";
const std::string kShim = "window.__ZAZAVA_SHIM__ = 42;";

// True when some process still runs with `needle` in its command line.
bool some_process_mentions(const std::string& needle) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(needle) != std::string::npos &&
        !process::testing::process_ended(std::stoi(name))) {
      return true;
    }
  }
  return false;
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds d) {
  asio::steady_timer t(co_await asio::this_coro::executor);
  t.expires_after(d);
  co_await t.async_wait(asio::use_awaitable);
}

asio::awaitable<std::expected<void, std::string>> wait_until_loaded(WebViewWindow& w) {
  for (int i = 0; i < 200; ++i) {
    auto state = co_await w.evaluate("document.readyState + ' ' + location.protocol");
    if (state && state->is_string() && state->as_string() == "complete data:") {
      co_return std::expected<void, std::string>{};
    }
    co_await sleep_for(25ms);
  }
  co_return std::unexpected(std::string("page did not load"));
}

WindowSpec plain_main() {
  return WindowSpec{"main", kPage, std::nullopt, true, {}};
}

bool is_png(const std::string& bytes) {
  return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// A host with its own profile under a temporary folder.
class WebViewHostTest : public ::testing::Test {
 protected:
  BrowserLaunchOptions options(HeadlessMode mode, process::Environment env) {
    BrowserLaunchOptions o;
    o.profile_dir = tmp_.path() / "profile";
    o.headless = mode;
    o.env = std::move(env);
    o.join_runtime_job = false;
    return o;
  }

  template <typename T>
  T run(asio::awaitable<T> body) {
    return process::testing::run_coro(io_, std::move(body));
  }

  TempDir tmp_;
  asio::io_context io_;
};

// Everything a window does, in one browser start (starting Chromium is the slow part).
asio::awaitable<void> exercise_windows(WebViewHost& host, std::vector<WindowEvent>& events) {
  WindowSpec main_spec{"main", kPage, WindowBounds{40, 30, 900, 700}, /*visible=*/false, {kShim}};
  auto main = co_await host.create_window(main_spec);
  EXPECT_TRUE(main) << main.error();
  if (!main) co_return;
  WebViewWindow& w = **main;
  EXPECT_FALSE(w.visible());
  EXPECT_TRUE((co_await wait_until_loaded(w)).has_value());

  // The shim ran before the page's own script.
  auto seen = co_await w.evaluate("window.seenShim");
  EXPECT_TRUE(seen && *seen == json::value(true));
  auto title = co_await w.evaluate("document.title");
  EXPECT_TRUE(title && *title == json::value("Zazava test"));
  auto awaited = co_await w.evaluate("new Promise(r => setTimeout(() => r(6 * 7), 10))", true);
  EXPECT_TRUE(awaited && *awaited == json::value(42));
  auto thrown = co_await w.evaluate("(() => { throw new Error('boom'); })()");
  EXPECT_FALSE(thrown);
  if (!thrown) {
    EXPECT_NE(thrown.error().find("Error: boom"), std::string::npos) << thrown.error();
  }

  // Hidden windows keep their intended bounds and get them back when shown.
  auto hidden_bounds = co_await w.bounds();
  EXPECT_TRUE(hidden_bounds && *hidden_bounds == (WindowBounds{40, 30, 900, 700}));
  EXPECT_TRUE((co_await w.show()).has_value());
  EXPECT_TRUE(w.visible());
  auto shown = co_await w.bounds();
  EXPECT_TRUE(shown && *shown == (WindowBounds{40, 30, 900, 700}))
      << (shown ? fmt::format("{},{} {}x{}", shown->left, shown->top, shown->width, shown->height)
                : shown.error());
  EXPECT_TRUE((co_await w.set_bounds({60, 50, 640, 480})).has_value());
  auto moved = co_await w.bounds();
  EXPECT_TRUE(moved && *moved == (WindowBounds{60, 50, 640, 480}));
  EXPECT_TRUE((co_await w.hide()).has_value());
  EXPECT_FALSE(w.visible());
  EXPECT_TRUE((co_await w.focus()).has_value());  // focusing shows it again
  EXPECT_TRUE(w.visible());
  auto restored = co_await w.bounds();
  EXPECT_TRUE(restored && *restored == (WindowBounds{60, 50, 640, 480}));

  auto png = co_await w.capture_screenshot();
  EXPECT_TRUE(png && is_png(*png)) << (png ? "not a PNG" : png.error());

  // A second window, and the label index.
  WindowSpec island_spec{"dynamic-island", kPage, std::nullopt, true, {}};
  auto second = co_await host.create_window(island_spec);
  EXPECT_TRUE(second) << second.error();
  auto duplicate = co_await host.create_window(plain_main());
  EXPECT_FALSE(duplicate);
  if (!duplicate) {
    EXPECT_EQ(duplicate.error(), "a window labelled main already exists");
  }
  EXPECT_EQ(host.window_labels(), (std::vector<std::string>{"dynamic-island", "main"}));

  // A JavaScript dialog waits for our answer.
  co_await w.evaluate("setTimeout(() => { window.answer = confirm('sure?'); }, 0)");
  for (int i = 0;
       i < 100 && std::none_of(events.begin(), events.end(),
                               [](auto& e) { return e.kind == WindowEvent::Kind::dialog_opening; });
       ++i) {
    co_await sleep_for(20ms);
  }
  auto dialog = std::find_if(events.begin(), events.end(),
                             [](auto& e) { return e.kind == WindowEvent::Kind::dialog_opening; });
  EXPECT_NE(dialog, events.end());
  if (dialog != events.end()) {
    EXPECT_EQ(dialog->label, "main");
    EXPECT_EQ(dialog->details.at("message"), "sure?");
    EXPECT_TRUE((co_await w.handle_javascript_dialog(true)).has_value());
    co_await sleep_for(50ms);
    auto answer = co_await w.evaluate("window.answer");
    EXPECT_TRUE(answer && *answer == json::value(true));
  }

  if (second) {
    EXPECT_TRUE((co_await (*second)->close()).has_value());
    EXPECT_TRUE((*second)->closed());
    auto after = co_await (*second)->evaluate("1");
    EXPECT_FALSE(after);
  }
  EXPECT_EQ(host.window_labels(), (std::vector<std::string>{"main"}));
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](auto& e) {
    return e.kind == WindowEvent::Kind::closed && e.label == "dynamic-island";
  }));
}

TEST_F(WebViewHostTest, HeadlessWindowsEvaluateCaptureAndCloseLeavingNoProcess) {
  WebViewHost host(io_.get_executor(),
                   options(HeadlessMode::always, process::current_environment()));
  std::vector<WindowEvent> events;
  host.set_event_handler([&](const WindowEvent& e) { events.push_back(e); });
  run([&]() -> asio::awaitable<void> {
    co_await exercise_windows(host, events);
    auto main = host.find_window("main");
    EXPECT_TRUE(main);
    if (main) {
      auto pdf = co_await main->print_to_pdf();
      EXPECT_TRUE(pdf && pdf->starts_with("%PDF")) << (pdf ? "" : pdf.error());

      // The title-bar buttons; a hidden window keeps its maximised state for
      // when it is shown.
      auto maximized = [&]() -> asio::awaitable<bool> {
        auto state = co_await main->is_maximized();
        EXPECT_TRUE(state) << state.error();
        co_return state.value_or(false);
      };
      EXPECT_FALSE(co_await maximized());
      EXPECT_TRUE((co_await main->toggle_maximize()).has_value());
      EXPECT_TRUE(co_await maximized());
      EXPECT_TRUE((co_await main->hide()).has_value());
      EXPECT_TRUE(co_await maximized());
      EXPECT_TRUE((co_await main->show()).has_value());
      EXPECT_TRUE(co_await maximized());
      EXPECT_TRUE((co_await main->toggle_maximize()).has_value());
      EXPECT_FALSE(co_await maximized());
      EXPECT_TRUE((co_await main->minimize()).has_value());
      auto window = co_await main->call("Browser.getWindowForTarget");
      EXPECT_TRUE(window && window->at("bounds").at("windowState") == "minimized");
      EXPECT_TRUE((co_await main->show()).has_value());
    }
    EXPECT_TRUE(host.headless());
    co_await host.shutdown();
  }());
  EXPECT_FALSE(host.browser_running());
  EXPECT_TRUE(host.window_labels().empty());
  EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                          [](auto& e) { return e.kind == WindowEvent::Kind::browser_exited; }));
  EXPECT_TRUE(process::testing::eventually(
      [&] { return !some_process_mentions(tmp_.path().string()); }, 5s));
}

// Xvfb on a display number of its own choosing, for the headful runs.
class Xvfb {
 public:
  explicit Xvfb(asio::io_context& io, const std::filesystem::path& log) {
    process::SpawnOptions o;
    o.program = "Xvfb";
    o.args = {"-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
    o.extra_pipes = {{3, false}};
    o.stderr_ = process::Stdio::file(log);
    o.parent_death_signal = SIGKILL;
    auto child = process::spawn_process(io.get_executor(), o);
    if (!child) return;
    // Xvfb writes the number and the newline separately and dies when the
    // pipe is gone in between: read the whole line, keep the pipe open.
    pipe_ = child->take_extra_pipe(3);
    std::string number;
    boost::system::error_code ec;
    asio::read_until(*pipe_, asio::dynamic_buffer(number), '\n', ec);
    while (!number.empty() && number.back() == '\n')
      number.pop_back();
    if (number.empty()) return;
    display_ = ":" + number;
    child_.emplace(std::move(*child));
  }
  ~Xvfb() {
    if (child_) child_->terminate_blocking(2s);
  }
  const std::string& display() const { return display_; }
  std::string state() {
    if (!child_) return "not started";
    auto s = child_->try_wait();
    return s ? s->describe() : "running";
  }

 private:
  std::optional<process::ChildProcess> child_;
  std::optional<asio::posix::stream_descriptor> pipe_;
  std::string display_;
};

TEST_F(WebViewHostTest, WindowsUnderXvfbWithAnAppWindowFirst) {
  if (!process::find_executable("Xvfb", process::get_env("PATH").value_or("/usr/bin:/bin"))) {
    GTEST_SKIP() << "Xvfb is not installed";
  }
  Xvfb xvfb(io_, tmp_.path() / "xvfb.log");
  ASSERT_FALSE(xvfb.display().empty());
  auto env = process::current_environment();
  env["DISPLAY"] = xvfb.display();
  env.erase("WAYLAND_DISPLAY");
  auto launch = options(HeadlessMode::automatic, env);
  launch.browser_log_file = tmp_.path() / "chromium.log";
  WebViewHost host(io_.get_executor(), launch);
  std::vector<WindowEvent> events;
  host.set_event_handler([&](const WindowEvent& e) { events.push_back(e); });
  run([&]() -> asio::awaitable<void> {
    co_await exercise_windows(host, events);
    EXPECT_FALSE(host.headless());
    // The first window is the app window: no tab strip, so the page fills it.
    auto main = host.find_window("main");
    if (main) {
      auto inner = co_await main->evaluate("outerHeight - innerHeight < 80");
      EXPECT_TRUE(inner && *inner == json::value(true));
    }
    co_await host.shutdown();
  }());
  EXPECT_TRUE(process::testing::eventually(
      [&] { return !some_process_mentions(tmp_.path().string()); }, 5s));
  if (HasFailure()) {
    std::ifstream log(*launch.browser_log_file);
    std::cerr << "display " << xvfb.display() << " xvfb " << xvfb.state() << "\n"
              << std::ifstream(tmp_.path() / "xvfb.log").rdbuf() << "\nbrowser output:\n"
              << log.rdbuf();
  }
}

TEST_F(WebViewHostTest, BrowserGoingAwayClosesWindowsAndNextWindowRestartsIt) {
  WebViewHost host(io_.get_executor(),
                   options(HeadlessMode::always, process::current_environment()));
  std::vector<WindowEvent> events;
  host.set_event_handler([&](const WindowEvent& e) { events.push_back(e); });
  run([&]() -> asio::awaitable<void> {
    auto first = co_await host.create_window(plain_main());
    EXPECT_TRUE(first) << first.error();
    auto pid = host.browser_pid();
    EXPECT_TRUE(pid);
    if (pid) ::kill(*pid, SIGKILL);
    for (int i = 0; i < 250 && host.browser_running(); ++i)
      co_await sleep_for(20ms);
    EXPECT_FALSE(host.browser_running());
    EXPECT_TRUE(host.window_labels().empty());
    if (first) {
      auto dead = co_await (*first)->evaluate("1");
      EXPECT_FALSE(dead);
    }
    auto again = co_await host.create_window(plain_main());
    EXPECT_TRUE(again) << again.error();
    EXPECT_NE(host.browser_pid(), pid);
    co_await host.shutdown();
  }());
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](auto& e) {
    return e.kind == WindowEvent::Kind::closed && e.label == "main";
  }));
}

// A link with a target and window.open leave our browser: the new window
// is closed and its address handed on; a window we make ourselves is not.
TEST_F(WebViewHostTest, PagesOpeningNewWindowsHandTheirAddressesOn) {
  WebViewHost host(io_.get_executor(),
                   options(HeadlessMode::always, process::current_environment()));
  std::vector<std::string> handed_on;
  host.set_popup_handler([&](const std::string& url) { handed_on.push_back(url); });
  const std::string page =
      "data:text/html,<a id=l target=_blank href='https://example.invalid/a?b=1'>x</a>";
  run([&]() -> asio::awaitable<void> {
    // Named specs: g++ 12 destroys a braced temporary handed to a coroutine twice.
    WindowSpec main_spec{"main", page, std::nullopt, true, {}};
    WindowSpec second_spec{"detached-tab-1", page, std::nullopt, true, {}};
    auto main = co_await host.create_window(main_spec);
    EXPECT_TRUE(main) << main.error();
    if (!main) co_return;
    EXPECT_TRUE((co_await wait_until_loaded(**main)).has_value());
    const std::vector<std::string> scripts = {"document.getElementById('l').click()",
                                              "window.open('https://example.invalid/two')"};
    for (const auto& script : scripts) {
      json::object params({{"expression", script}, {"userGesture", true}});
      auto done = co_await (*main)->call("Runtime.evaluate", std::move(params));
      EXPECT_TRUE(done) << done.error();
    }
    auto second = co_await host.create_window(second_spec);
    EXPECT_TRUE(second) << second.error();
    auto pages = [&]() -> asio::awaitable<int> {
      auto targets = co_await host.connection()->call("Target.getTargets");
      int count = 0;
      if (targets) {
        for (const auto& info : targets->at("targetInfos").as_array())
          count += info.at("type") == "page" ? 1 : 0;
      }
      co_return count;
    };
    // A new window's address is known once its navigation commits (here the
    // failed lookup's error page), which takes seconds on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline &&
           (handed_on.size() < 2 || co_await pages() != 2))
      co_await sleep_for(20ms);
    EXPECT_EQ(co_await pages(), 2);
    co_await host.shutdown();
  }());
  EXPECT_EQ(handed_on, (std::vector<std::string>{"https://example.invalid/a?b=1",
                                                 "https://example.invalid/two"}));
}

TEST_F(WebViewHostTest, MissingBrowserIsAClearError) {
  auto o = options(HeadlessMode::always, process::current_environment());
  o.executable = tmp_.path() / "no-chromium";
  WebViewHost host(io_.get_executor(), o);
  auto created = run(host.create_window(plain_main()));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(),
            "failed to start the browser: program not found: " + o.executable.string());
}

}  // namespace
}  // namespace zazava::platform
