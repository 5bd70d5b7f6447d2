#include "desktop/platform/web_view_host.h"

#include <unistd.h>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/detail/base64.hpp>

#include "common/log/log.h"
#include "common/log/redact.h"
#include "common/process/runtime_job.h"
#include "common/util/private_folder.h"

namespace zazava::platform {

namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kLogTarget = "zazava_lib::platform::web_view_host";
constexpr auto kBrowserStartTimeout = 20s;
constexpr auto kTargetPollInterval = 50ms;
// Where a window that was hidden from its start appears when first shown.
constexpr int kDefaultShownLeft = 80;
constexpr int kDefaultShownTop = 60;

std::expected<std::string, std::string> decode_base64(std::string_view encoded) {
  namespace b64 = boost::beast::detail::base64;
  std::string out(b64::decoded_size(encoded.size()), '\0');
  auto [written, read] = b64::decode(out.data(), encoded.data(), encoded.size());
  // The decoder stops at the padding or at the first foreign character.
  std::string_view rest = encoded.substr(read);
  if (rest.find_first_not_of('=') != std::string_view::npos) {
    return std::unexpected(std::string("invalid base64 data"));
  }
  out.resize(written);
  return out;
}

std::optional<std::string> string_member(const json::object& o, std::string_view key) {
  if (const auto* v = o.if_contains(key); v && v->is_string()) return std::string(v->as_string());
  return std::nullopt;
}

std::optional<WindowBounds> bounds_from(const json::object& o) {
  const auto* b = o.if_contains("bounds");
  if (b == nullptr || !b->is_object()) return std::nullopt;
  const auto& bo = b->as_object();
  auto number = [&](std::string_view key) -> int {
    if (const auto* v = bo.if_contains(key); v && v->is_int64())
      return static_cast<int>(v->as_int64());
    return 0;
  };
  return WindowBounds{number("left"), number("top"), number("width"), number("height")};
}

std::string window_state_of(const json::object& o) {
  if (const auto* b = o.if_contains("bounds"); b && b->is_object()) {
    if (auto s = string_member(b->as_object(), "windowState")) return *s;
  }
  return "normal";
}

json::object bounds_object(const WindowBounds& b) {
  return json::object{{"left", b.left}, {"top", b.top}, {"width", b.width}, {"height", b.height}};
}

std::expected<void, std::string> as_void(const CdpResult& r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace

// ---------------------------------------------------------------- window

WebViewWindow::WebViewWindow(WebViewHost& host, std::string label, std::string target_id,
                             std::string session_id)
    : host_(host),
      label_(std::move(label)),
      target_id_(std::move(target_id)),
      session_id_(std::move(session_id)) {}

asio::awaitable<CdpResult> WebViewWindow::call(std::string method, json::object params,
                                               std::chrono::milliseconds timeout) {
  if (closed_ || !host_.connection_)
    co_return std::unexpected(fmt::format("window {} is closed", label_));
  co_return co_await host_.connection_->call(std::move(method), std::move(params), session_id_,
                                             timeout);
}

asio::awaitable<CdpResult> WebViewWindow::browser_call(std::string method, json::object params) {
  if (closed_ || !host_.connection_)
    co_return std::unexpected(fmt::format("window {} is closed", label_));
  co_return co_await host_.connection_->call(std::move(method), std::move(params));
}

asio::awaitable<std::expected<int, std::string>> WebViewWindow::window_id() {
  json::object params1({{"targetId", target_id_}});
  auto r = co_await browser_call("Browser.getWindowForTarget", std::move(params1));
  if (!r) co_return std::unexpected(r.error());
  const auto* id = r->if_contains("windowId");
  if (id == nullptr || !id->is_int64())
    co_return std::unexpected(std::string("no browser window id"));
  co_return static_cast<int>(id->as_int64());
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::hide() {
  if (closed_) co_return std::unexpected(fmt::format("window {} is closed", label_));
  if (!visible_) co_return std::expected<void, std::string>{};
  auto id = co_await window_id();
  if (!id) co_return std::unexpected(id.error());
  json::object params2({{"windowId", *id}});
  auto current = co_await browser_call("Browser.getWindowBounds", std::move(params2));
  if (!current) co_return std::unexpected(current.error());
  restore_maximized_ = window_state_of(*current) == "maximized";
  if (window_state_of(*current) != "normal") {
    json::object params3({{"windowId", *id}, {"bounds", {{"windowState", "normal"}}}});
    auto r = co_await browser_call("Browser.setWindowBounds", std::move(params3));
    if (!r) co_return std::unexpected(r.error());
  }
  restore_bounds_ = bounds_from(*current);
  json::object params4(
      {{"windowId", *id},
       {"bounds", {{"left", kOffScreenCoordinate}, {"top", kOffScreenCoordinate}}}});
  auto moved = co_await browser_call("Browser.setWindowBounds", std::move(params4));
  if (!moved) co_return std::unexpected(moved.error());
  json::object params5({{"windowId", *id}, {"bounds", {{"windowState", "minimized"}}}});
  auto minimized = co_await browser_call("Browser.setWindowBounds", std::move(params5));
  if (!minimized) co_return std::unexpected(minimized.error());
  visible_ = false;
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::show() {
  if (closed_) co_return std::unexpected(fmt::format("window {} is closed", label_));
  if (visible_) co_return std::expected<void, std::string>{};
  auto id = co_await window_id();
  if (!id) co_return std::unexpected(id.error());
  json::object params6({{"windowId", *id}, {"bounds", {{"windowState", "normal"}}}});
  auto normal = co_await browser_call("Browser.setWindowBounds", std::move(params6));
  if (!normal) co_return std::unexpected(normal.error());
  if (restore_bounds_) {
    json::object params7({{"windowId", *id}, {"bounds", bounds_object(*restore_bounds_)}});
    auto placed = co_await browser_call("Browser.setWindowBounds", std::move(params7));
    if (!placed) co_return std::unexpected(placed.error());
  }
  if (restore_maximized_) {
    json::object maximize({{"windowId", *id}, {"bounds", {{"windowState", "maximized"}}}});
    auto maximized = co_await browser_call("Browser.setWindowBounds", std::move(maximize));
    if (!maximized) co_return std::unexpected(maximized.error());
    restore_maximized_ = false;
  }
  visible_ = true;
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::minimize() {
  if (closed_) co_return std::unexpected(fmt::format("window {} is closed", label_));
  if (!visible_) co_return std::expected<void, std::string>{};
  auto id = co_await window_id();
  if (!id) co_return std::unexpected(id.error());
  json::object params({{"windowId", *id}, {"bounds", {{"windowState", "minimized"}}}});
  co_return as_void(co_await browser_call("Browser.setWindowBounds", std::move(params)));
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::toggle_maximize() {
  if (closed_) co_return std::unexpected(fmt::format("window {} is closed", label_));
  if (!visible_) {
    restore_maximized_ = !restore_maximized_;
    co_return std::expected<void, std::string>{};
  }
  auto id = co_await window_id();
  if (!id) co_return std::unexpected(id.error());
  json::object query({{"windowId", *id}});
  auto current = co_await browser_call("Browser.getWindowBounds", std::move(query));
  if (!current) co_return std::unexpected(current.error());
  const bool maximized = window_state_of(*current) == "maximized";
  json::object params(
      {{"windowId", *id}, {"bounds", {{"windowState", maximized ? "normal" : "maximized"}}}});
  co_return as_void(co_await browser_call("Browser.setWindowBounds", std::move(params)));
}

asio::awaitable<std::expected<bool, std::string>> WebViewWindow::is_maximized() {
  if (closed_) co_return std::unexpected(fmt::format("window {} is closed", label_));
  if (!visible_) co_return restore_maximized_;
  auto id = co_await window_id();
  if (!id) co_return std::unexpected(id.error());
  json::object query({{"windowId", *id}});
  auto current = co_await browser_call("Browser.getWindowBounds", std::move(query));
  if (!current) co_return std::unexpected(current.error());
  co_return window_state_of(*current) == "maximized";
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::focus() {
  if (!visible_) {
    auto shown = co_await show();
    if (!shown) co_return shown;
  }
  json::object params8({{"targetId", target_id_}});
  auto activated = co_await browser_call("Target.activateTarget", std::move(params8));
  if (!activated) co_return std::unexpected(activated.error());
  co_return as_void(co_await call("Page.bringToFront"));
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::set_bounds(WindowBounds bounds) {
  if (closed_) co_return std::unexpected(fmt::format("window {} is closed", label_));
  if (!visible_) {
    restore_bounds_ = bounds;  // applied when shown
    co_return std::expected<void, std::string>{};
  }
  auto id = co_await window_id();
  if (!id) co_return std::unexpected(id.error());
  json::object params9({{"windowId", *id}, {"bounds", {{"windowState", "normal"}}}});
  auto normal = co_await browser_call("Browser.setWindowBounds", std::move(params9));
  if (!normal) co_return std::unexpected(normal.error());
  json::object params10({{"windowId", *id}, {"bounds", bounds_object(bounds)}});
  co_return as_void(co_await browser_call("Browser.setWindowBounds", std::move(params10)));
}

asio::awaitable<std::expected<WindowBounds, std::string>> WebViewWindow::bounds() {
  if (closed_) co_return std::unexpected(fmt::format("window {} is closed", label_));
  if (!visible_ && restore_bounds_) co_return *restore_bounds_;
  json::object params11({{"targetId", target_id_}});
  auto r = co_await browser_call("Browser.getWindowForTarget", std::move(params11));
  if (!r) co_return std::unexpected(r.error());
  auto b = bounds_from(*r);
  if (!b) co_return std::unexpected(std::string("no window bounds"));
  co_return *b;
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::close() {
  if (closed_) co_return std::expected<void, std::string>{};
  json::object params12({{"targetId", target_id_}});
  auto r = co_await browser_call("Target.closeTarget", std::move(params12));
  if (!r) co_return std::unexpected(r.error());
  host_.forget_window(target_id_, WindowEvent::Kind::closed, {});
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::navigate(const std::string& url) {
  json::object params13({{"url", url}});
  auto r = co_await call("Page.navigate", std::move(params13));
  if (!r) co_return std::unexpected(r.error());
  if (auto error = string_member(*r, "errorText"); error && !error->empty()) {
    // The address may carry a window's bridge token in its fragment.
    co_return std::unexpected(
        fmt::format("navigation to {} failed: {}", log::redact_url_for_log(url), *error));
  }
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<json::value, std::string>> WebViewWindow::evaluate(
    const std::string& expression, bool await_promise) {
  json::object params14(
      {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", await_promise}});
  auto r = co_await call("Runtime.evaluate", std::move(params14));
  if (!r) co_return std::unexpected(r.error());
  if (const auto* details = r->if_contains("exceptionDetails"); details && details->is_object()) {
    const auto& d = details->as_object();
    std::string text = string_member(d, "text").value_or("exception");
    if (const auto* e = d.if_contains("exception"); e && e->is_object()) {
      if (auto description = string_member(e->as_object(), "description")) text = *description;
    }
    co_return std::unexpected(text);
  }
  if (const auto* result = r->if_contains("result"); result && result->is_object()) {
    if (const auto* value = result->as_object().if_contains("value")) co_return *value;
  }
  co_return json::value(nullptr);
}

asio::awaitable<std::expected<std::string, std::string>> WebViewWindow::capture_screenshot() {
  json::object params15({{"format", "png"}});
  auto r = co_await call("Page.captureScreenshot", std::move(params15));
  if (!r) co_return std::unexpected(r.error());
  auto data = string_member(*r, "data");
  if (!data) co_return std::unexpected(std::string("Page.captureScreenshot: no data"));
  co_return decode_base64(*data);
}

asio::awaitable<std::expected<std::string, std::string>> WebViewWindow::add_script_on_new_document(
    const std::string& source) {
  json::object params16({{"source", source}});
  auto r = co_await call("Page.addScriptToEvaluateOnNewDocument", std::move(params16));
  if (!r) co_return std::unexpected(r.error());
  co_return string_member(*r, "identifier").value_or("");
}

asio::awaitable<std::expected<void, std::string>> WebViewWindow::handle_javascript_dialog(
    bool accept, std::optional<std::string> prompt_text) {
  json::object params{{"accept", accept}};
  if (prompt_text) params["promptText"] = *prompt_text;
  co_return as_void(co_await call("Page.handleJavaScriptDialog", std::move(params)));
}

asio::awaitable<std::expected<std::string, std::string>> WebViewWindow::print_to_pdf(
    json::object options) {
  auto r = co_await call("Page.printToPDF", std::move(options), 120s);
  if (!r) co_return std::unexpected(r.error());
  auto data = string_member(*r, "data");
  if (!data) co_return std::unexpected(std::string("Page.printToPDF: no data"));
  co_return decode_base64(*data);
}

// ---------------------------------------------------------------- host

WebViewHost::WebViewHost(asio::any_io_executor executor, BrowserLaunchOptions options)
    : strand_(asio::make_strand(executor)), options_(std::move(options)) {}

WebViewHost::~WebViewHost() {
  *alive_ = false;
  if (connection_) connection_->close();
  if (browser_ && browser_->running()) {
    browser_->send_signal_to_group(SIGKILL);
    browser_->send_signal(SIGKILL);
    browser_->wait();
  }
}

std::optional<pid_t> WebViewHost::browser_pid() const {
  if (browser_ && browser_->running()) return browser_->pid();
  return std::nullopt;
}

std::shared_ptr<WebViewWindow> WebViewHost::find_window(std::string_view label) const {
  for (const auto& [id, window] : windows_) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

std::vector<std::string> WebViewHost::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [id, window] : windows_)
    labels.push_back(window->label());
  std::sort(labels.begin(), labels.end());
  return labels;
}

std::expected<void, std::string> WebViewHost::start_browser_process(const WindowSpec& first) {
  if (browser_) {
    // A browser that went away on its own (its last window closed).
    browser_->terminate_blocking(1s);
    browser_.reset();
  }
  if (auto made = ensure_private_dir(options_.profile_dir); !made)
    return std::unexpected(made.error());
  process::Environment env = options_.env.value_or(process::current_environment());
  if (!options_.env) process::strip_zazava_variables(env);
  headless_ = should_run_headless(options_.headless, env);

  process::SpawnOptions spawn;
  spawn.program = options_.executable;
  spawn.args =
      chromium_arguments(options_, headless_, first.bounds, first.visible, ::geteuid() == 0);
  spawn.env = std::move(env);
  spawn.extra_pipes = {{3, /*child_reads=*/true}, {4, /*child_reads=*/false}};
  spawn.stdout_ = options_.browser_log_file ? process::Stdio::file(*options_.browser_log_file)
                                            : process::Stdio::null();
  spawn.stderr_ = spawn.stdout_;
  if (options_.join_runtime_job) {
    process::place_in_runtime_job(spawn);
  } else {
    spawn.group = process::ProcessGroup::new_group();
    spawn.parent_death_signal = SIGKILL;
  }
  auto child = process::spawn_process(strand_, spawn);
  if (!child) return std::unexpected(fmt::format("failed to start the browser: {}", child.error()));
  if (options_.join_runtime_job) {
    if (auto member = process::assign_process_to_runtime_job(*child, "chromium"); !member) {
      log::logger(kLogTarget)
          ->warn("[zazava webview] browser runs outside the runtime job: {}", member.error());
    }
  }
  auto to_browser = child->take_extra_pipe(3);
  auto from_browser = child->take_extra_pipe(4);
  browser_.emplace(std::move(*child));
  connection_ = CdpConnection::create(strand_, std::move(*to_browser), std::move(*from_browser));
  std::weak_ptr<bool> alive = alive_;
  connection_->start(
      [this, alive](const CdpEvent& e) {
        if (auto a = alive.lock(); a && *a) on_cdp_event(e);
      },
      [this, alive](const std::string& reason) {
        if (auto a = alive.lock(); a && *a) on_connection_closed(reason);
      });
  log::logger(kLogTarget)
      ->info("[zazava webview] browser started pid={} headless={}", browser_->pid(), headless_);
  return {};
}

asio::awaitable<std::expected<std::string, std::string>> WebViewHost::launch_browser(
    const WindowSpec& first) {
  if (auto started = start_browser_process(first); !started) {
    co_return std::unexpected(started.error());
  }
  json::object params17({{"discover", true}});
  auto discover = co_await connection_->call("Target.setDiscoverTargets", std::move(params17));
  if (!discover)
    co_return std::unexpected(fmt::format("browser did not answer: {}", discover.error()));
  asio::steady_timer timer(strand_);
  const auto deadline = std::chrono::steady_clock::now() + kBrowserStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto targets = co_await connection_->call("Target.getTargets", {});
    if (!targets) co_return std::unexpected(targets.error());
    if (const auto* infos = targets->if_contains("targetInfos"); infos && infos->is_array()) {
      for (const auto& info : infos->as_array()) {
        if (!info.is_object()) continue;
        const auto& o = info.as_object();
        if (string_member(o, "type") == "page") {
          if (auto id = string_member(o, "targetId")) co_return *id;
        }
      }
    }
    timer.expires_after(kTargetPollInterval);
    co_await timer.async_wait(asio::use_awaitable);
  }
  co_return std::unexpected(std::string("the browser opened no window"));
}

asio::awaitable<std::expected<std::shared_ptr<WebViewWindow>, std::string>>
WebViewHost::create_window(WindowSpec spec) {
  if (spec.label.empty()) co_return std::unexpected(std::string("a window needs a label"));
  if (find_window(spec.label)) {
    co_return std::unexpected(fmt::format("a window labelled {} already exists", spec.label));
  }
  if (!browser_running()) {
    auto first = co_await launch_browser(spec);
    if (!first) co_return std::unexpected(first.error());
    co_return co_await attach_window(spec, *first, /*launched_hidden=*/!spec.visible && !headless_);
  }
  json::object params{{"url", "about:blank"}, {"newWindow", true}};
  if (spec.bounds) {
    params["width"] = spec.bounds->width;
    params["height"] = spec.bounds->height;
  }
  if (!spec.visible && !headless_) {
    params["left"] = kOffScreenCoordinate;
    params["top"] = kOffScreenCoordinate;
    params["focus"] = false;
  } else if (spec.bounds) {
    params["left"] = spec.bounds->left;
    params["top"] = spec.bounds->top;
  }
  auto created = co_await connection_->call("Target.createTarget", std::move(params));
  if (!created) co_return std::unexpected(created.error());
  auto target = string_member(*created, "targetId");
  if (!target) co_return std::unexpected(std::string("Target.createTarget: no target id"));
  co_return co_await attach_window(spec, *target, /*launched_hidden=*/!spec.visible && !headless_);
}

asio::awaitable<std::expected<std::shared_ptr<WebViewWindow>, std::string>>
WebViewHost::attach_window(const WindowSpec& spec, std::string target_id, bool launched_hidden) {
  json::object params18({{"targetId", target_id}, {"flatten", true}});
  auto attached = co_await connection_->call("Target.attachToTarget", std::move(params18));
  if (!attached) co_return std::unexpected(attached.error());
  auto session = string_member(*attached, "sessionId");
  if (!session) co_return std::unexpected(std::string("Target.attachToTarget: no session id"));
  auto window =
      std::shared_ptr<WebViewWindow>(new WebViewWindow(*this, spec.label, target_id, *session));
  windows_.emplace(target_id, window);

  auto fail = [&](std::string error) -> std::expected<std::shared_ptr<WebViewWindow>, std::string> {
    return std::unexpected(fmt::format("window {}: {}", spec.label, error));
  };
  if (auto r = co_await window->call("Page.enable"); !r) co_return fail(r.error());
  for (const auto& script : spec.init_scripts) {
    if (auto r = co_await window->add_script_on_new_document(script); !r) co_return fail(r.error());
  }
  if (launched_hidden) {
    // Placed off-screen at birth; remember where to show it, then minimise it
    // too for window managers.
    auto current = co_await window->bounds();
    WindowBounds shown = spec.bounds.value_or(WindowBounds{kDefaultShownLeft, kDefaultShownTop,
                                                           current ? current->width : 1024,
                                                           current ? current->height : 768});
    window->visible_ = true;
    if (auto r = co_await window->hide(); !r) co_return fail(r.error());
    window->restore_bounds_ = shown;
  } else {
    if (spec.bounds && headless_) {
      if (auto r = co_await window->set_bounds(*spec.bounds); !r) co_return fail(r.error());
    }
    if (!spec.visible) {
      if (auto r = co_await window->hide(); !r) co_return fail(r.error());
    }
  }
  if (!spec.url.empty()) {
    if (auto r = co_await window->navigate(spec.url); !r) co_return fail(r.error());
  }
  log::logger(kLogTarget)
      ->info("[zazava webview] window created label={} visible={}", spec.label, spec.visible);
  co_return window;
}

void WebViewHost::emit(WindowEvent event) {
  if (on_event_) on_event_(event);
}

void WebViewHost::forget_window(const std::string& target_id, WindowEvent::Kind kind,
                                json::object details) {
  auto it = windows_.find(target_id);
  if (it == windows_.end()) return;
  auto window = it->second;
  windows_.erase(it);
  window->closed_ = true;
  emit({kind, window->label(), std::move(details)});
}

void WebViewHost::on_target_info(const json::object& info) {
  if (string_member(info, "type") != "page") return;
  const auto opener = string_member(info, "openerId");
  const auto id = string_member(info, "targetId");
  if (!opener || !id || !windows_.contains(*opener) || windows_.contains(*id)) return;
  // A new window starts blank and learns its address in a later change.
  const std::string url = string_member(info, "url").value_or("");
  if (url.empty() || url == "about:blank") return;
  if (!closed_popups_.insert(*id).second) return;
  asio::co_spawn(
      strand_,
      [connection = connection_, id = *id]() -> asio::awaitable<void> {
        json::object params({{"targetId", id}});
        if (connection) co_await connection->call("Target.closeTarget", std::move(params));
      },
      asio::detached);
  log::logger(kLogTarget)
      ->info(
          "[zazava webview] page opened a new window; handing its address to the system "
          "url={}",
          log::redact_url_for_log(url));
  if (on_popup_) on_popup_(url);
}

void WebViewHost::on_cdp_event(const CdpEvent& event) {
  if (event.method == "Target.targetCreated" || event.method == "Target.targetInfoChanged") {
    if (const auto* info = event.params.if_contains("targetInfo"); info && info->is_object()) {
      on_target_info(info->as_object());
    }
  } else if (event.method == "Target.targetDestroyed") {
    if (auto id = string_member(event.params, "targetId")) {
      forget_window(*id, WindowEvent::Kind::closed, event.params);
      closed_popups_.erase(*id);
    }
  } else if (event.method == "Target.targetCrashed") {
    if (auto id = string_member(event.params, "targetId")) {
      if (auto it = windows_.find(*id); it != windows_.end()) {
        emit({WindowEvent::Kind::crashed, it->second->label(), event.params});
      }
    }
  } else if (event.method == "Page.javascriptDialogOpening") {
    for (const auto& [id, window] : windows_) {
      if (window->session_id() == event.session_id) {
        emit({WindowEvent::Kind::dialog_opening, window->label(), event.params});
        break;
      }
    }
  }
}

void WebViewHost::on_connection_closed(const std::string& reason) {
  log::logger(kLogTarget)->info("[zazava webview] browser connection ended: {}", reason);
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [id, window] : windows) {
    window->closed_ = true;
    emit({WindowEvent::Kind::closed, window->label(), {}});
  }
  emit({WindowEvent::Kind::browser_exited, {}, {}});
}

asio::awaitable<void> WebViewHost::shutdown(std::chrono::milliseconds grace) {
  if (connection_ && connection_->is_open()) {
    co_await connection_->call("Browser.close", {}, {}, grace);
  }
  if (browser_ && browser_->running()) {
    asio::steady_timer timer(strand_);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!browser_->try_wait() && std::chrono::steady_clock::now() < deadline) {
      timer.expires_after(20ms);
      co_await timer.async_wait(asio::use_awaitable);
    }
    if (browser_->running()) {
      log::logger(kLogTarget)->warn("[zazava webview] browser did not close in time; killing it");
      browser_->send_signal_to_group(SIGKILL);
      browser_->send_signal(SIGKILL);
      co_await browser_->async_wait();
    }
  }
  if (connection_) connection_->close();
}

}  // namespace zazava::platform
