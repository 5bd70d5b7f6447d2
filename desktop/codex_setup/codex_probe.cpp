#include "desktop/codex_setup/codex_probe.h"

#include "common/process/completed_run.h"
#include "common/text/unicode_text.h"
#include "desktop/codex_setup/codex_locator.h"

// g++ 12 misreads some coroutine frames as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zazava::codex_setup {

namespace asio = boost::asio;

namespace {

constexpr std::size_t kMaxProbeOutput = 256 * 1024;

std::string trimmed_text(std::string_view bytes) {
  return std::string(text::trim_white_space(text::to_valid_utf8(bytes)));
}

// The program file the child would run, looked up the way spawn does.
bool program_exists(const process::SpawnOptions& options) {
  std::string path;
  if (options.env) {
    if (auto it = options.env->find("PATH"); it != options.env->end()) path = it->second;
  }
  return process::find_executable(options.program, path).has_value();
}

asio::awaitable<std::expected<process::CompletedRun, std::string>> run_codex(
    const std::optional<std::string>& configured, const CodexEnvironment& env,
    std::vector<std::string> args) {
  auto options = codex_spawn_options(resolve_codex_command(configured, env), env, std::move(args));
  if (!program_exists(options)) co_return std::unexpected(std::string(kCodexNotFound));
  co_return co_await process::run_to_completion(std::move(options),
                                                {kCodexProbeTimeout, kMaxProbeOutput});
}

}  // namespace

asio::awaitable<std::expected<std::optional<std::string>, std::string>> probe_codex_version(
    const std::optional<std::string>& configured, const CodexEnvironment& env) {
  std::vector<std::string> args{std::string("--version")};
  auto run = co_await run_codex(configured, env, std::move(args));
  if (!run) co_return std::unexpected(std::move(run.error()));
  if (run->timed_out) co_return std::unexpected(std::string(kCodexProbeTimedOut));
  std::string out = trimmed_text(run->out);
  if (run->status.success()) {
    if (out.empty()) co_return std::optional<std::string>();
    co_return std::optional<std::string>(std::move(out));
  }
  std::string err = trimmed_text(run->err);
  const std::string& detail = err.empty() ? out : err;
  if (detail.empty()) co_return std::unexpected(std::string("Codex CLI failed to start."));
  co_return std::unexpected("Codex CLI failed to start: " + detail);
}

asio::awaitable<bool> probe_codex_app_server(const std::optional<std::string>& configured,
                                             const CodexEnvironment& env) {
  std::vector<std::string> args{std::string("app-server"), std::string("--help")};
  auto run = co_await run_codex(configured, env, std::move(args));
  co_return run && !run->timed_out && run->status.success();
}

}  // namespace zazava::codex_setup
