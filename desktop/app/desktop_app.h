#pragma once

// The running desktop application: its event loop, the UI browser, the
// application state and the shell layers. desktop_run.cpp drives it.

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/app_state.h"
#include "desktop/bridge/bridge_server.h"
#include "desktop/bridge/command_registry.h"
#include "desktop/codex_setup/codex_setup.h"
#include "desktop/platform/app_paths.h"
#include "desktop/platform/shell_integration.h"
#include "desktop/platform/single_instance.h"
#include "desktop/platform/web_view_host.h"

namespace zazava::app {

namespace asio = boost::asio;

// The shell layers, in the order the run adds them.
struct ShellPlugins {
  std::optional<platform::PrimaryInstance> single_instance;
  std::unique_ptr<platform::DeepLinks> deep_links;
  std::unique_ptr<platform::Autostart> autostart;
  std::unique_ptr<platform::Dialogs> dialogs;
  std::unique_ptr<platform::Notifier> notifications;
  std::unique_ptr<platform::Opener> opener;
  std::unique_ptr<platform::ProcessControl> process_control;
};

class DesktopApp {
 public:
  // `resource_dir` holds what the program ships beside itself (see
  // resource_dir.h). The windows are served the front end built into the
  // program, or the build in `development_web_dir` when one is given.
  DesktopApp(std::vector<std::string> args, platform::AppPaths paths,
             std::filesystem::path resource_dir,
             std::optional<std::filesystem::path> development_web_dir);
  ~DesktopApp();

  ShellPlugins& plugins() { return plugins_; }
  asio::io_context& io() { return io_; }

  // Runs the setup hook, then the loop until the exit has been handled;
  // returns the exit status.
  int run();
  // Asks the loop to end (any thread): exit request, exit steps, browser
  // closed, loop exit. A set-up still under way stops at its next step.
  void request_exit(std::optional<int> code);
  // A second launch handed over its arguments.
  void handle_second_instance(platform::LaunchRequest request);

  std::shared_ptr<AppState> state() const { return state_; }
  std::vector<std::string> window_labels() const;

 private:
  asio::awaitable<void> setup_app();
  void register_deep_link_scheme();
  // Wires the commands, serves the front end and the command bridge, and
  // opens the road of agent messages to the windows.
  std::expected<void, std::string> start_command_bridge();
  void wire_commands();
  asio::awaitable<std::expected<void, std::string>> reveal_main_window();
  void open_devtools(std::string_view webview_label);
  asio::awaitable<std::expected<void, std::string>> create_main_window();
  asio::awaitable<void> exit_sequence(std::optional<int> code);
  void fatal(const std::string& message);
  // True (and logged) once an exit was asked for: the set-up ends there.
  bool stopped_by_exit_request();

  std::vector<std::string> args_;
  platform::AppPaths paths_;
  std::filesystem::path resource_dir_;
  std::optional<std::filesystem::path> development_web_dir_;
  asio::io_context io_;
  asio::thread_pool blocking_{2};
  asio::signal_set signals_;
  ShellPlugins plugins_;
  std::unique_ptr<platform::WebViewHost> web_views_;
  // The update check, install and doctor behind their commands.
  std::unique_ptr<codex_setup::CodexSetup> codex_setup_;
  // The command bodies; read by the bridge from any thread once it serves.
  bridge::CommandRegistry commands_;
  std::unique_ptr<bridge::BridgeServer> bridge_;
  std::shared_ptr<AppState> state_;
  bool exiting_ = false;
  // Set by request_exit on any thread before its work is posted: the set-up
  // looks at it after each step that waits, and ends early once it is set.
  std::atomic<bool> exit_requested_ = false;
  int exit_status_ = 0;
};

}  // namespace zazava::app
