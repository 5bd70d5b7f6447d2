#include "desktop/app/desktop_app.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <csignal>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

#include "common/log/log.h"
#include "common/process/environment.h"
#include "desktop/agent/telemetry/turn_telemetry_recorder.h"
#include "desktop/app/agent_wiring.h"
#include "desktop/app/app_codex_users.h"
#include "desktop/app/app_state_construction.h"
#include "desktop/app/app_version.h"
#include "desktop/app/broker_command_wiring.h"
#include "desktop/app/browser_host_commands.h"
#include "desktop/app/desktop_run.h"
#include "desktop/app/launch_intake.h"
#include "desktop/app/page_sessions.h"
#include "desktop/app/provider_wiring.h"
#include "desktop/app/resource_dir.h"
#include "desktop/app/run_events.h"
#include "desktop/app/settings_command_wiring.h"
#include "desktop/app/shell_plugin_commands.h"
#include "desktop/app/startup_bootstraps.h"
#include "desktop/app/startup_phases.h"
#include "desktop/app/workspace_wiring.h"
#include "desktop/app/zelm_wiring.h"
#include "desktop/bridge/bridge_commands.h"
#include "desktop/codex_setup/codex_setup_commands.h"
#include "desktop/embedded_web/embedded_asset_source.h"
#include "desktop/workspaces/open_targets.h"
#include "desktop/workspaces/workspace_command_wiring.h"
#include "desktop/zelm_client/zelm_commands.h"

namespace zazava::app {
namespace {

constexpr std::string_view kMainWindowLabel = "main";
constexpr std::string_view kUiBrowserProfileFolder = "ui-browser-profile";
constexpr int kFatalExitStatus = 101;

auto app_logger() {
  return log::logger("zazava_lib");
}

std::string window_event_name(platform::WindowEvent::Kind kind) {
  switch (kind) {
    case platform::WindowEvent::Kind::closed:
      return "Destroyed";
    case platform::WindowEvent::Kind::crashed:
      return "Crashed";
    case platform::WindowEvent::Kind::dialog_opening:
      return "DialogOpening";
    case platform::WindowEvent::Kind::browser_exited:
      return "BrowserExited";
  }
  return "Unknown";
}

}  // namespace

DesktopApp::DesktopApp(std::vector<std::string> args, platform::AppPaths paths,
                       std::filesystem::path resource_dir,
                       std::optional<std::filesystem::path> development_web_dir)
    : args_(std::move(args)),
      paths_(std::move(paths)),
      resource_dir_(std::move(resource_dir)),
      development_web_dir_(std::move(development_web_dir)),
      signals_(io_, SIGTERM, SIGINT, SIGHUP) {}

DesktopApp::~DesktopApp() {
  // Tasks may still hold the state after the bridge is gone.
  if (state_) state_->window_events->detach();
  blocking_.join();
}

std::vector<std::string> DesktopApp::window_labels() const {
  return web_views_ ? web_views_->window_labels() : std::vector<std::string>{};
}

int DesktopApp::run() {
  signals_.async_wait([this](const boost::system::error_code& error, int) {
    if (!error) request_exit(0);
  });
  asio::co_spawn(io_, setup_app(), asio::detached);
  io_.run();
  return exit_status_;
}

void DesktopApp::fatal(const std::string& message) {
  app_logger()->error("[zazava app] panic: setup failed: {}", message);
  std::fprintf(stderr, "zazava: setup failed: %s\n", message.c_str());
  log::flush_logs();
  exit_status_ = kFatalExitStatus;
  request_exit(kFatalExitStatus);
}

bool DesktopApp::stopped_by_exit_request() {
  if (!exit_requested_) return false;
  app_logger()->info("[zazava app] setup stopped by the exit request");
  return true;
}

void DesktopApp::request_exit(std::optional<int> code) {
  exit_requested_ = true;
  asio::post(io_, [this, code] {
    if (exiting_) return;
    exiting_ = true;
    asio::co_spawn(io_, exit_sequence(code), asio::detached);
  });
}

asio::awaitable<void> DesktopApp::exit_sequence(std::optional<int> code) {
  log_exit_requested(code);
  co_await run_exit_steps(state_);
  if (web_views_) co_await web_views_->shutdown();
  if (state_) state_->window_events->detach();
  if (bridge_) co_await bridge_->stop();
  log_run_loop_exit();
  log::flush_logs();
  if (code && exit_status_ == 0) exit_status_ = *code;
  signals_.cancel();
  io_.stop();
}

void DesktopApp::handle_second_instance(platform::LaunchRequest request) {
  if (plugins_.deep_links) plugins_.deep_links->deliver(request.args);
  app_logger()->info("[zazava single-instance] secondary launch args=[{}] cwd={}",
                     fmt::join(request.args, ", "), request.cwd);
  asio::co_spawn(
      io_,
      [this]() -> asio::awaitable<void> {
        auto window = web_views_ ? web_views_->find_window(kMainWindowLabel) : nullptr;
        if (!window) {
          app_logger()->warn(
              "[zazava single-instance] failed to show main window: missing main window");
          co_return;
        }
        if (auto shown = co_await window->show(); !shown) {
          app_logger()->warn("[zazava single-instance] failed to show main window: {}",
                             shown.error());
        }
      },
      asio::detached);
  auto paths = collect_open_workspace_arguments(request.args);
  if (!paths.empty() && state_) {
    asio::post(io_, [state = state_, paths = std::move(paths)]() mutable {
      queue_workspace_open_paths(*state, std::move(paths));
    });
  }
}

void DesktopApp::wire_commands() {
  bridge::BridgeCommandHooks hooks;
  hooks.version = std::string(kAppVersion);
  hooks.reveal_main_window = [this] { return reveal_main_window(); };
  hooks.open_devtools = [this](std::string_view label) { open_devtools(label); };
  bridge::register_bridge_commands(commands_, *state_->app_server_event_journal, std::move(hooks));
  register_settings_commands(commands_, state_, desktop_settings_hooks(state_), *plugins_.autostart,
                             blocking_);
  auto chosen_save_folders = std::make_shared<workspaces::ChosenSaveFolders>();
  register_shell_plugin_commands(
      commands_,
      {*web_views_, plugins_.dialogs.get(), blocking_,
       [chosen_save_folders](const std::filesystem::path& path, bool is_folder) {
         chosen_save_folders->remember(path, is_folder);
       },
       plugins_.opener.get(), plugins_.notifications.get(), plugins_.process_control.get()});
  register_launch_intake_commands(commands_, state_);
  register_browser_host_commands(commands_, make_unattached_browser_host());
  // The turn telemetry first: the road of agent events and the turn starts
  // feed it.
  state_->turn_telemetry = std::make_shared<agent::TurnTelemetryRecorder>(
      state_->turn_telemetry_db, io_.get_executor(), blocking_,
      [windows = state_->window_events](const agent::ThreadTelemetryUpdatedEvent& event) {
        windows->emit(agent::kThreadTelemetryUpdatedEventName, event);
      });
  // Then the sessions: the workspaces and the thread service hold them.
  wire_agent_sessions(state_, io_.get_executor(), blocking_.get_executor());
  auto workspace_service =
      make_workspaces(*state_, io_.get_executor(), blocking_, *state_->window_events);
  workspaces::register_workspace_commands(commands_, workspace_service, chosen_save_folders);
  register_provider_state_commands(commands_, state_, blocking_.get_executor());
  wire_conversations(commands_, state_, workspace_service, io_.get_executor(),
                     blocking_.get_executor());

  codex_setup_ = std::make_unique<codex_setup::CodexSetup>(
      codex_setup::CodexSetupConfig{}, blocking_.get_executor(),
      [state = state_] { return state->settings.current().codex_bin; },
      std::make_shared<AppCodexUsers>(state_));
  codex_setup::register_codex_setup_commands(
      commands_, {*codex_setup_, state_->mcp_servers, state_->app_state_db,
                  blocking_.get_executor(), state_->resource_dir});
  zelm_client::register_zelm_commands(commands_, state_->zelm);
  register_workspace_broker_commands(commands_, state_, io_.get_executor());
}

std::expected<void, std::string> DesktopApp::start_command_bridge() {
  platform::BrowserLaunchOptions options;
  options.profile_dir = state_->data_dir / kUiBrowserProfileFolder;
  options.browser_log_file = paths_.log_dir / "chromium.log";
  // The UI browser opens a debugging port only when one was configured.
  options.remote_debugging_port = state_->ui_remote_debugging_port;
  // The browser starts with the first window; the commands need the host.
  web_views_ = std::make_unique<platform::WebViewHost>(io_.get_executor(), std::move(options));
  web_views_->set_event_handler([this](const platform::WindowEvent& event) {
    if (event.kind == platform::WindowEvent::Kind::closed ||
        event.kind == platform::WindowEvent::Kind::browser_exited) {
      log_window_event(event.label, window_event_name(event.kind));
      // A closed window's token goes with it.
      if (bridge_ && !event.label.empty()) bridge_->close_window(event.label);
      // The last window gone ends the program.
      if (!exiting_ && web_views_->window_labels().empty()) request_exit(0);
    } else if (event.kind == platform::WindowEvent::Kind::crashed) {
      log_window_event(event.label, window_event_name(event.kind));
      // A crashed page is gone while its window stays.
      if (bridge_ && !event.label.empty()) bridge_->end_page(event.label);
    }
  });

  // Links our pages open in a new window go to the user's own browser.
  web_views_->set_popup_handler([this](const std::string& url) {
    auto target = checked_external_url(url);
    if (!target || !plugins_.opener) {
      // The refusal text carries the address, which may hold a secret.
      app_logger()->warn("[zazava opener] new window of a page not opened: {}",
                         target ? "no opener" : "not a web or mail address");
      return;
    }
    asio::post(blocking_, [opener = plugins_.opener.get(), url = std::move(*target)] {
      if (auto opened = opener->open(url); !opened) {
        app_logger()->warn("[zazava opener] failed to open a page's new window: {}",
                           opened.error());
      }
    });
  });

  wire_commands();
  auto front_end = development_web_dir_ ? bridge::folder_asset_source(*development_web_dir_)
                                        : embedded_web::embedded_asset_source();
  if (development_web_dir_) {
    app_logger()->info("[zazava app] serving the front end from {}", front_end->describe());
  }
  auto started = bridge::BridgeServer::start(
      io_.get_executor(), commands_,
      {.assets = front_end, .join_queued_messages = true, .pages = page_session_observer(state_)});
  if (!started) {
    return std::unexpected(fmt::format("failed to start the command bridge with {}: {}",
                                       front_end->describe(), started.error()));
  }
  bridge_ = std::move(*started);
  state_->window_events->attach(*bridge_);
  return {};
}

asio::awaitable<std::expected<void, std::string>> DesktopApp::reveal_main_window() {
  auto reveal = [this]() -> asio::awaitable<std::expected<void, std::string>> {
    auto window = web_views_->find_window(kMainWindowLabel);
    if (!window) co_return std::unexpected(std::string("missing main window"));
    if (auto shown = co_await window->show(); !shown) co_return shown;
    co_return co_await window->focus();
  };
  co_return co_await asio::co_spawn(web_views_->executor(), std::move(reveal), asio::use_awaitable);
}

void DesktopApp::open_devtools(std::string_view webview_label) {
  // The developer tools are the browser's own pages, served on its debugging
  // port; without a configured port there is nothing to open them from.
  const auto port = state_->ui_remote_debugging_port;
  if (!port) {
    app_logger()->warn(
        "[zazava devtools] unavailable: the UI browser has no remote-debugging port");
    return;
  }
  asio::co_spawn(
      web_views_->executor(),
      [this, port = *port, label = std::string(webview_label)]() -> asio::awaitable<void> {
        auto window = web_views_->find_window(label);
        auto connection = web_views_->connection();
        if (!window || !connection) co_return;
        const std::string url = fmt::format(
            "http://127.0.0.1:{0}/devtools/inspector.html?ws=127.0.0.1:{0}/devtools/page/{1}", port,
            window->target_id());
        boost::json::object params{{"url", url}, {"newWindow", true}};
        if (auto opened = co_await connection->call("Target.createTarget", std::move(params));
            !opened) {
          app_logger()->warn("[zazava devtools] failed to open devtools label={}: {}", label,
                             opened.error());
        }
      },
      asio::detached);
}

asio::awaitable<std::expected<void, std::string>> DesktopApp::create_main_window() {
  platform::WindowSpec spec;
  spec.label = kMainWindowLabel;
  // The address carries the window's bridge token in its fragment: it goes
  // to the browser over the DevTools pipe only, never into a log.
  spec.url = bridge_->open_window(kMainWindowLabel);
  spec.visible = false;
  app_logger()->info(
      "[zazava window-create] start kind=main-config label={} title=Zazava visible=false "
      "decorations=true skip_taskbar=false focused=true",
      spec.label);
  auto created = co_await asio::co_spawn(web_views_->executor(), web_views_->create_window(spec),
                                         asio::use_awaitable);
  if (!created) {
    bridge_->close_window(kMainWindowLabel);
    co_return std::unexpected(created.error());
  }
  app_logger()->info("[zazava window-create] success kind=main-config label={} visible=false",
                     spec.label);
  co_return std::expected<void, std::string>{};
}

void DesktopApp::register_deep_link_scheme() {
  if (!plugins_.deep_links) return;
  // Desktop entries and the MIME default are written by helper programs: in
  // the background, so start-up does not wait for them.
  asio::post(blocking_, [links = plugins_.deep_links.get()] {
    if (auto registered = links->register_scheme(platform::kDeepLinkScheme); !registered) {
      app_logger()->warn("[zazava deep-link] failed to register scheme {}: {}",
                         platform::kDeepLinkScheme, registered.error());
    }
  });
}

asio::awaitable<void> DesktopApp::setup_app() {
  auto logger = app_logger();
  // No prepared self-update exists until the update facility lands.
  logger->info("[zazava app] setup start");
  // A signal that came during start-up, before the loop ran.
  if (stopped_by_exit_request()) co_return;
  register_deep_link_scheme();

  std::vector<std::string> command_line(args_.begin() + (args_.empty() ? 0 : 1), args_.end());
  auto built = new_app_state({paths_.data_dir, resource_dir_, command_line});
  if (!built) {
    fatal(built.error());
    co_return;
  }
  state_ = std::move(*built);
  state_->zelm = make_zelm_host(state_, paths_, blocking_.get_executor());
  if (auto bridge = start_command_bridge(); !bridge) {
    fatal(bridge.error());
    co_return;
  }

  logger->info("[zazava startup] preload workspace open targets start");
  workspaces::spawn_open_target_preload();
  warm_up_native_voice();
  // A busy settings lock skips the menu sync rather than waiting.
  if (auto settings = state_->settings.try_current()) {
    if (auto synced = sync_explorer_context_menu(settings->windows_explorer_context_menu_enabled);
        !synced) {
      logger->warn("[zazava windows-shell] failed to sync explorer context menu: {}",
                   synced.error());
    }
  }
  log_startup_phase(kPhaseAfterState, window_labels());

  logger->info("[zazava startup] bootstrap builtin_skills start");
  if (auto skills = bootstrap_builtin_skills(*state_); !skills) {
    logger->warn("[zazava builtin-skills] bootstrap failed: {}", skills.error());
  }
  logger->info("[zazava startup] bootstrap mobile_core start");
  if (auto core = bootstrap_mobile_core(*state_); !core) {
    fatal(core.error());
    co_return;
  }
  log_startup_phase(kPhaseAfterMobileCore, window_labels());
  logger->info("[zazava startup] bootstrap browser_mcp start");
  if (auto mcp = bootstrap_browser_mcp(*state_); !mcp) {
    fatal(mcp.error());
    co_return;
  }
  log_startup_phase(kPhaseAfterBrowserMcp, window_labels());

  logger->info("[zazava startup] create main window start");
  if (process::get_env(kSkipMainWindowVariable).value_or("").empty()) {
    auto window = co_await create_main_window();
    // The exit may have been asked for while the window was being made: the
    // rest of the set-up would start what the exit steps have just ended.
    if (stopped_by_exit_request()) co_return;
    if (!window) {
      fatal(window.error());
      co_return;
    }
  } else {
    logger->info("[zazava startup] create main window skipped by {}", kSkipMainWindowVariable);
  }
  if (auto intake = bootstrap_config_import(*state_, *plugins_.deep_links); !intake) {
    fatal(intake.error());
    co_return;
  }
  log_startup_phase(kPhaseAfterMainWindow, window_labels());

  logger->info("[zazava startup] bootstrap browser_host start");
  bootstrap_browser_host(window_labels());
  log_startup_phase(kPhaseAfterBrowserHost, window_labels());

  logger->info("[zazava startup] bootstrap murrel start");
  asio::post(blocking_, [state = state_] { bootstrap_murrel(*state); });
  logger->info("[zazava startup] bootstrap mobile_gateway start");
  asio::post(blocking_, [state = state_] { supervise_mobile_gateway(*state); });
  logger->info("[zazava startup] bootstrap codex_account_gateway start");
  asio::post(blocking_, [state = state_] { bootstrap_account_gateway(*state); });

  logger->info("[zazava startup] bootstrap dynamic_island start");
  if (auto island = bootstrap_dynamic_island(*state_); !island) {
    fatal(island.error());
    co_return;
  }
  log_startup_phase(kPhaseAfterDynamicIsland, window_labels());
  logger->info("[zazava startup] bootstrap symphony start");
  asio::post(blocking_, [state = state_] { bootstrap_symphony(*state); });
  logger->info("[zazava startup] bootstrap terminal start");
  asio::post(blocking_, [state = state_] { bootstrap_terminal(*state); });
  logger->info("[zazava startup] setup tray start");
  if (auto tray = setup_tray(*state_); !tray) {
    fatal(tray.error());
    co_return;
  }
  log_startup_phase(kPhaseSetupComplete, window_labels());
  logger->info("[zazava app] setup complete");
  log::flush_logs();
}

}  // namespace zazava::app
