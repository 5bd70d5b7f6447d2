#include "desktop/codex_setup/codex_setup.h"

#include <fmt/format.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "common/process/completed_run.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/codex_setup/codex_installer.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/codex_setup/codex_probe.h"
#include "desktop/codex_setup/codex_update_log.h"
#include "desktop/codex_setup/codex_version.h"
#include "desktop/codex_setup/standalone_release.h"

// g++ 12 misreads some coroutine frames as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zazava::codex_setup {

namespace asio = boost::asio;

namespace {

constexpr std::size_t kMaxInstallerOutput = 16 * 1024 * 1024;

bool is_standalone(CodexInstallMethod method) {
  return method == CodexInstallMethod::windows_standalone ||
         method == CodexInstallMethod::unix_standalone;
}

// Some("text") with \ and " escaped, or None: how the updater log line shows
// its optional values.
std::string debug_form(const std::optional<std::string>& value) {
  if (!value) return "None";
  std::string out = "Some(\"";
  for (char c : *value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\")";
}

boost::json::value json_text(const std::optional<std::string>& value) {
  return value ? boost::json::value(*value) : boost::json::value(nullptr);
}

std::string decoded_output(std::string_view bytes) {
  return std::string(text::trim_white_space(text::to_valid_utf8(bytes)));
}

std::chrono::milliseconds time_left(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(1));
}

// What an updater produced, whichever way it ran.
struct UpdaterOutcome {
  bool succeeded = false;
  bool timed_out = false;
  std::string stdout_text;
  std::string stderr_text;
};

}  // namespace

CodexSetup::CodexSetup(CodexSetupConfig config, asio::any_io_executor blocking,
                       SavedCodexBin saved_codex_bin, std::shared_ptr<CodexUsers> users,
                       EnvironmentSource environment)
    : config_(std::move(config)),
      blocking_(std::move(blocking)),
      saved_codex_bin_(std::move(saved_codex_bin)),
      users_(users ? std::move(users) : std::make_shared<NoCodexUsers>()),
      environment_(std::move(environment)) {}

std::optional<std::string> CodexSetup::effective_codex_bin(
    const std::optional<std::string>& configured) const {
  if (configured && !text::trim_white_space(*configured).empty()) return configured;
  return saved_codex_bin_ ? saved_codex_bin_() : std::nullopt;
}

asio::awaitable<CodexBaseUpdateStatus> CodexSetup::check_codex_base_update(
    std::optional<std::string> configured) const {
  auto codex_bin = effective_codex_bin(configured);
  const auto env = environment_();
  co_return co_await check_with(std::move(codex_bin), env);
}

asio::awaitable<CodexBaseUpdateStatus> CodexSetup::check_with(std::optional<std::string> codex_bin,
                                                              const CodexEnvironment& env) const {
  CodexBaseUpdateStatus status;
  status.codex_bin = codex_bin;
  status.checked_at_ms = now_ms();
  const auto detection = detect_codex_install_method(codex_bin, env);
  status.install_method = detection.method;
  status.recovery_command = codex_manual_command(detection.method, config_.install_host);
  status.installer_available = true;

  auto probe = co_await probe_codex_version(codex_bin, env);
  auto latest = co_await fetch_latest_codex_release(config_.feed, blocking_);
  if (probe) {
    status.codex_usable = true;
    status.current_version_raw = *probe;
    if (*probe) status.current_version = extract_codex_version(**probe);
    if (latest) {
      status.ok = true;
      status.latest_version = *latest;
      status.update_available =
          status.current_version && is_newer_codex_version(*status.current_version, *latest);
    } else {
      status.error = latest.error();
    }
  } else {
    if (latest) status.latest_version = *latest;
    status.repair_available = status.installer_available;
    status.error = probe.error();
  }
  co_return status;
}

asio::awaitable<std::expected<CodexDoctorReport, std::string>> CodexSetup::codex_doctor(
    std::optional<std::string> configured) const {
  const auto saved = saved_codex_bin_ ? saved_codex_bin_() : std::nullopt;
  const auto env = environment_();
  CodexDoctorReport report;
  report.codex_bin =
      (configured && !text::trim_white_space(*configured).empty()) ? configured : saved;
  report.path = codex_search_path(report.codex_bin, env);
  auto probe = co_await probe_codex_version(report.codex_bin, env);
  if (!probe) co_return std::unexpected(std::move(probe.error()));
  report.app_server_ok = co_await probe_codex_app_server(report.codex_bin, env);
  report.version = *probe;
  report.ok = report.version.has_value() && report.app_server_ok;
  co_return report;
}

asio::awaitable<std::expected<CodexBaseUpdateResult, std::string>>
CodexSetup::install_codex_base_update(std::optional<std::string> configured) {
  if (installing_.exchange(true)) {
    co_return std::unexpected(std::string(kCodexInstallAlreadyRunning));
  }
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag.store(false); }
  } release{installing_};
  co_return co_await run_install(std::move(configured));
}

asio::awaitable<std::expected<CodexBaseUpdateResult, std::string>> CodexSetup::run_install(
    std::optional<std::string> configured) {
  const auto deadline = std::chrono::steady_clock::now() + config_.install_time_limit;
  const auto env = environment_();
  const auto codex_bin = effective_codex_bin(configured);
  const auto before = co_await check_with(codex_bin, env);
  const auto detection = detect_codex_install_method(codex_bin, env);
  const auto method = detection.method;

  if (!before.installer_available) {
    co_return std::unexpected(std::string("Codex installer is not supported on this platform."));
  }
  if (before.ok && !before.update_available) {
    co_return std::unexpected(std::string("Codex is already on the latest detected version."));
  }
  if (!before.ok && before.codex_usable) {
    co_return std::unexpected(before.error.value_or("Codex update check failed."));
  }

  auto log = codex_update_log();
  co_await users_->stop_murrel_runtime();
  std::uint64_t closed_murrel = 0;
  if (auto session = co_await users_->take_murrel_session()) {
    closed_murrel = 1;
    log->info(
        "[zazava codex-update] shutting down murrel hidden codex session workspace_id={} "
        "profile_id={}",
        session->workspace_id, session->profile_id);
    if (auto closed = co_await session->close(); !closed) {
      log->warn("[zazava codex-update] murrel hidden codex session shutdown failed: {}",
                closed.error());
    }
  }

  auto sessions = co_await users_->take_workspace_sessions();
  const std::uint64_t closed_workspace = sessions.size();
  log->info("[zazava codex-update] shutting down workspace sessions count={}", closed_workspace);
  for (auto& session : sessions) {
    if (auto closed = co_await session.close(); !closed) {
      log->warn(
          "[zazava codex-update] workspace session shutdown failed workspace_id={} profile_id={} "
          "error={}",
          session.workspace_id, session.profile_id, closed.error());
    }
  }

  if (auto broker = co_await users_->find_answering_broker()) {
    log->info("[zazava codex-update] shutting down detached workspace broker pid={} port={}",
              broker->pid, broker->port);
    if (auto stopped = co_await broker->shutdown(); !stopped) {
      log->warn("[zazava codex-update] detached workspace broker shutdown failed: {}",
                stopped.error());
    }
    asio::steady_timer pause(co_await asio::this_coro::executor, kBrokerShutdownPause);
    co_await pause.async_wait(asio::use_awaitable);
  }

  log->info(
      "[zazava codex-update] running codex updater method={} detected_bin={} current={} "
      "latest={} closed_workspace_sessions={} closed_murrel_sessions={}",
      install_method_name(before.install_method), debug_form(detection.located),
      debug_form(before.current_version), debug_form(before.latest_version), closed_workspace,
      closed_murrel);

  UpdaterOutcome outcome;
  if (is_standalone(method)) {
    auto target = standalone_install_target(detection.located, env);
    if (!target) co_return std::unexpected(std::move(target.error()));
    auto installed =
        co_await install_standalone_release(config_.feed, *target, deadline, env, blocking_);
    outcome.succeeded = installed.has_value();
    outcome.timed_out = !installed && std::chrono::steady_clock::now() >= deadline;
    if (installed) {
      outcome.stdout_text = installed->summary;
    } else {
      outcome.stderr_text = installed.error();
    }
  } else {
    auto installer = codex_install_command(detection.located, method, env);
    if (!installer) co_return std::unexpected(std::move(installer.error()));
    process::SpawnOptions options;
    options.program = installer->program;
    options.args = installer->args;
    options.env = env.variables();
    if (installer->path) (*options.env)["PATH"] = *installer->path;
    options.stdin_ = process::Stdio::inherit();
    options.group = process::ProcessGroup::new_group();
    auto run = co_await process::run_to_completion(std::move(options),
                                                   {time_left(deadline), kMaxInstallerOutput});
    if (!run) co_return std::unexpected(std::move(run.error()));
    outcome.succeeded = !run->timed_out && run->status.success();
    outcome.timed_out = run->timed_out;
    outcome.stdout_text = decoded_output(run->out);
    outcome.stderr_text = decoded_output(run->err);
  }

  const std::string label(codex_installer_label(method));
  if (!outcome.succeeded) {
    auto probe = co_await probe_codex_version(codex_bin, env);
    std::string what =
        outcome.timed_out
            ? fmt::format(
                  "{} timed out after {} seconds", label,
                  std::chrono::duration_cast<std::chrono::seconds>(config_.install_time_limit)
                      .count())
            : label + " failed";
    co_return std::unexpected(codex_installer_failure_text(
        what, outcome.stdout_text, outcome.stderr_text, probe, method, config_.install_host));
  }

  auto probe = co_await probe_codex_version(codex_bin, env);
  if (!probe || !*probe) {
    std::string reason =
        probe ? std::string("`codex --version` returned an empty version") : probe.error();
    co_return std::unexpected(
        codex_verification_failure_text(label + " finished", outcome.stdout_text,
                                        outcome.stderr_text, reason, method, config_.install_host));
  }

  auto after = co_await check_with(codex_bin, env);
  boost::json::object finished;
  finished["closedMurrelSessions"] = closed_murrel;
  finished["closedWorkspaceSessions"] = closed_workspace;
  finished["event"] = "codexBaseUpdateFinished";
  finished["installMethod"] = install_method_name(before.install_method);
  finished["latestVersion"] = json_text(after.latest_version);
  finished["previousVersion"] = json_text(before.current_version);
  finished["updatedVersion"] = json_text(after.current_version);
  log->info("{}", boost::json::serialize(finished));

  CodexBaseUpdateResult result;
  result.previous_version = before.current_version;
  result.updated_version = after.current_version;
  result.latest_version = after.latest_version;
  result.closed_workspace_sessions = closed_workspace;
  result.closed_murrel_sessions = closed_murrel;
  result.stdout_text = std::move(outcome.stdout_text);
  result.stderr_text = std::move(outcome.stderr_text);
  result.install_method = before.install_method;
  result.status = std::move(after);
  co_return result;
}

}  // namespace zazava::codex_setup
