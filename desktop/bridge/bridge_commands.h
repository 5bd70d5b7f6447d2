#pragma once

// The commands whose bodies belong to the bridge itself: boot information,
// text files and the Codex configuration, the launcher script, the event
// journal, the crash-report address, and (given the shell's window hooks)
// main-window readiness and developer tools.

#include "desktop/bridge/app_server_event_journal.h"
#include "desktop/bridge/command_registry.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace zazava::bridge {

// The fixed word that names the desktop runtime in the boot information (the
// front end's own fallback uses the same word).
inline constexpr std::string_view kBootRuntimeWord = "zazava-desktop";

struct BootInfo {
  std::string runtime;
  std::string shell;
  std::string version;
  std::string platform;
};

struct BridgeCommandHooks {
  // The program's version, as semantic-version text.
  std::string version;
  // Shows the main window and gives it the focus; the shell's error text
  // when a window operation fails. Without it, mark_main_window_ready stays
  // for the shell to wire.
  std::function<boost::asio::awaitable<std::expected<void, std::string>>()> reveal_main_window;
  // Opens the developer tools of a web view. Without it,
  // open_current_webview_devtools stays for the shell to wire.
  std::function<void(std::string_view webview_label)> open_devtools;
};

BootInfo build_boot_info(std::string_view version);

void register_bridge_commands(CommandRegistry& registry, AppServerEventJournal& journal,
                              BridgeCommandHooks hooks);

}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::BootInfo> {
  using B = zazava::bridge::BootInfo;
  static constexpr std::string_view name = "BootInfo";
  static constexpr auto fields =
      std::tuple{field("runtime", &B::runtime), field("shell", &B::shell),
                 field("version", &B::version), field("platform", &B::platform)};
};
