#pragma once

// The codex set-up commands that need the running system: the update check,
// the install or update of the `codex` program, and the doctor. One
// CodexSetup lives in the application state; its commands may run at the
// same time, except the install, which refuses to run twice at once.
//
// Every command reads the environment afresh (EnvironmentSource) and the
// saved `codexBin` setting through SavedCodexBin, which copies it under the
// settings lock and releases the lock at once.

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/codex_setup/codex_environment.h"
#include "desktop/codex_setup/codex_install_method.h"
#include "desktop/codex_setup/codex_release_feed.h"
#include "desktop/codex_setup/codex_setup_records.h"
#include "desktop/codex_setup/codex_users.h"

namespace zazava::codex_setup {

// An install or update (downloads and installers included) ends within this.
inline constexpr std::chrono::milliseconds kCodexInstallTimeLimit{15 * 60 * 1000};
inline constexpr std::chrono::milliseconds kBrokerShutdownPause{180};
inline constexpr std::string_view kCodexInstallAlreadyRunning =
    "A Codex install or update is already running.";

struct CodexSetupConfig {
  ReleaseFeedConfig feed;
  // The host of the agent maker's install scripts, named in manual commands.
  std::string install_host = std::string(kDefaultCodexInstallHost);
  std::chrono::milliseconds install_time_limit = kCodexInstallTimeLimit;
};

class CodexSetup {
 public:
  using SavedCodexBin = std::function<std::optional<std::string>()>;
  using EnvironmentSource = std::function<CodexEnvironment()>;

  // `blocking` runs HTTP transfers and file work; `users` are ended before an
  // installer runs.
  CodexSetup(CodexSetupConfig config, boost::asio::any_io_executor blocking,
             SavedCodexBin saved_codex_bin, std::shared_ptr<CodexUsers> users,
             EnvironmentSource environment = &CodexEnvironment::from_process);

  // The argument when it holds anything but white space (unchanged), else
  // the saved setting.
  std::optional<std::string> effective_codex_bin(
      const std::optional<std::string>& configured) const;

  // Never fails: every failure is reported inside the status.
  boost::asio::awaitable<CodexBaseUpdateStatus> check_codex_base_update(
      std::optional<std::string> configured) const;

  boost::asio::awaitable<std::expected<CodexBaseUpdateResult, std::string>>
  install_codex_base_update(std::optional<std::string> configured);

  boost::asio::awaitable<std::expected<CodexDoctorReport, std::string>> codex_doctor(
      std::optional<std::string> configured) const;

  const CodexSetupConfig& config() const { return config_; }

 private:
  boost::asio::awaitable<CodexBaseUpdateStatus> check_with(std::optional<std::string> codex_bin,
                                                           const CodexEnvironment& env) const;
  boost::asio::awaitable<std::expected<CodexBaseUpdateResult, std::string>> run_install(
      std::optional<std::string> configured);

  CodexSetupConfig config_;
  boost::asio::any_io_executor blocking_;
  SavedCodexBin saved_codex_bin_;
  std::shared_ptr<CodexUsers> users_;
  EnvironmentSource environment_;
  std::atomic<bool> installing_{false};
};

}  // namespace zazava::codex_setup
