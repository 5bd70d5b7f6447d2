#pragma once

// The answers of the update check, the install command and the doctor, as
// the front end receives them.

#include <cstdint>
#include <optional>
#include <string>

#include "common/json/record.h"
#include "desktop/codex_setup/codex_install_method.h"

namespace zazava::codex_setup {

struct CodexBaseUpdateStatus {
  bool ok = false;
  bool codex_usable = false;
  std::optional<std::string> codex_bin;
  std::optional<std::string> current_version_raw;
  std::optional<std::string> current_version;
  std::optional<std::string> latest_version;
  bool update_available = false;
  bool installer_available = true;
  bool repair_available = false;
  CodexInstallMethod install_method = CodexInstallMethod::unix_standalone;
  std::string recovery_command;
  std::uint64_t checked_at_ms = 0;
  std::optional<std::string> error;
};

struct CodexBaseUpdateResult {
  std::optional<std::string> previous_version;
  std::optional<std::string> updated_version;
  std::optional<std::string> latest_version;
  std::uint64_t closed_workspace_sessions = 0;
  std::uint64_t closed_murrel_sessions = 0;
  std::string stdout_text;
  std::string stderr_text;
  CodexInstallMethod install_method = CodexInstallMethod::unix_standalone;
  CodexBaseUpdateStatus status;
};

// Members in the sorted order of the report's map.
struct CodexDoctorReport {
  bool app_server_ok = false;
  std::optional<std::string> codex_bin;
  bool ok = false;
  std::optional<std::string> path;
  std::optional<std::string> version;
};

}  // namespace zazava::codex_setup

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::CodexBaseUpdateStatus> {
  using R = zazava::codex_setup::CodexBaseUpdateStatus;
  static constexpr std::string_view name = "CodexBaseUpdateStatus";
  static constexpr auto fields = std::tuple{
      field("ok", &R::ok),
      field("codexUsable", &R::codex_usable),
      field("codexBin", &R::codex_bin),
      field("currentVersionRaw", &R::current_version_raw),
      field("currentVersion", &R::current_version),
      field("latestVersion", &R::latest_version),
      field("updateAvailable", &R::update_available),
      field("installerAvailable", &R::installer_available),
      field("repairAvailable", &R::repair_available),
      field("installMethod", &R::install_method),
      field("recoveryCommand", &R::recovery_command),
      field("checkedAtMs", &R::checked_at_ms),
      field("error", &R::error),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::CodexBaseUpdateResult> {
  using R = zazava::codex_setup::CodexBaseUpdateResult;
  static constexpr std::string_view name = "CodexBaseUpdateResult";
  static constexpr auto fields = std::tuple{
      field("previousVersion", &R::previous_version),
      field("updatedVersion", &R::updated_version),
      field("latestVersion", &R::latest_version),
      field("closedWorkspaceSessions", &R::closed_workspace_sessions),
      field("closedMurrelSessions", &R::closed_murrel_sessions),
      field("stdout", &R::stdout_text),
      field("stderr", &R::stderr_text),
      field("installMethod", &R::install_method),
      field("status", &R::status),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::CodexDoctorReport> {
  using R = zazava::codex_setup::CodexDoctorReport;
  static constexpr std::string_view name = "CodexDoctorReport";
  static constexpr auto fields =
      std::tuple{field("appServerOk", &R::app_server_ok), field("codexBin", &R::codex_bin),
                 field("ok", &R::ok), field("path", &R::path), field("version", &R::version)};
};
