#include "desktop/codex_setup/codex_installer.h"

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/codex_setup/codex_locator.h"

namespace zazava::codex_setup {

namespace fs = std::filesystem;

namespace {

std::string_view failure_detail(std::string_view stdout_text, std::string_view stderr_text) {
  std::string_view err = text::trim_white_space(stderr_text);
  return err.empty() ? text::trim_white_space(stdout_text) : err;
}

std::string recovery_hint(CodexInstallMethod method, std::string_view install_host) {
  return " Recovery command: " + codex_manual_command(method, install_host);
}

}  // namespace

std::string_view codex_installer_label(CodexInstallMethod method) {
  switch (method) {
    case CodexInstallMethod::npm_global:
      return "npm global Codex updater";
    case CodexInstallMethod::homebrew_cask:
      return "Homebrew Codex updater";
    case CodexInstallMethod::windows_standalone:
    case CodexInstallMethod::unix_standalone:
      return "Official Codex standalone installer";
  }
  return {};
}

std::optional<fs::path> find_installer_beside_codex(const std::optional<fs::path>& folder,
                                                    std::string_view base_name) {
  if (!folder) return std::nullopt;
  fs::path candidate = *folder / base_name;
  std::error_code ec;
  auto status = fs::status(candidate, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return std::nullopt;
  return candidate;
}

std::optional<fs::path> npm_local_prefix(std::string_view canonical_path) {
  for (std::string_view package :
       {"/node_modules/@openai/codex/", "/node_modules/@dadeze/codex/"}) {
    std::size_t at = canonical_path.find(package);
    if (at == std::string_view::npos) continue;
    std::string_view prefix = canonical_path.substr(0, at);
    if (prefix.ends_with("/lib") || prefix.empty()) return std::nullopt;
    return fs::path(std::string(prefix));
  }
  return std::nullopt;
}

std::expected<InstallerProcess, std::string> codex_install_command(
    const std::optional<std::string>& located, CodexInstallMethod method,
    const CodexEnvironment& env) {
  std::optional<fs::path> folder;
  if (located) folder = fs::path(*located).parent_path();
  InstallerProcess process;
  if (located) process.path = codex_search_path(*located, env);
  switch (method) {
    case CodexInstallMethod::npm_global: {
      process.program = find_installer_beside_codex(folder, "npm").value_or("npm");
      std::optional<fs::path> local_prefix;
      if (located) {
        std::error_code ec;
        fs::path canonical = fs::canonical(*located, ec);
        if (!ec) local_prefix = npm_local_prefix(canonical.native());
      }
      if (local_prefix) {
        process.args = {"install", "--prefix", local_prefix->string(),
                        std::string(kCodexNpmPackage) + "@latest"};
      } else {
        process.args = {"install", "-g", std::string(kCodexNpmPackage)};
      }
      return process;
    }
    case CodexInstallMethod::homebrew_cask:
      process.program = find_installer_beside_codex(folder, "brew").value_or("brew");
      process.args = {"upgrade", "--cask", "codex"};
      return process;
    case CodexInstallMethod::windows_standalone:
    case CodexInstallMethod::unix_standalone:
      break;
  }
  return std::unexpected(std::string("the standalone install runs no installer process"));
}

std::string codex_installer_failure_text(std::string_view label, std::string_view stdout_text,
                                         std::string_view stderr_text, const ProbeOutcome& probe,
                                         CodexInstallMethod method, std::string_view install_host) {
  std::string usability;
  if (!probe) {
    usability = "Codex is not usable after installer failure: " + probe.error() + ".";
  } else if (!*probe) {
    usability = "Codex started after installer failure, but `codex --version` was empty.";
  } else {
    usability = "Codex is still usable after installer failure: " + **probe + ".";
  }
  std::string_view detail = failure_detail(stdout_text, stderr_text);
  std::string head =
      detail.empty() ? std::string(label) + ". " : fmt::format("{}: {}. ", label, detail);
  return head + usability + recovery_hint(method, install_host);
}

std::string codex_verification_failure_text(std::string_view label, std::string_view stdout_text,
                                            std::string_view stderr_text, std::string_view reason,
                                            CodexInstallMethod method,
                                            std::string_view install_host) {
  std::string_view detail = failure_detail(stdout_text, stderr_text);
  std::string head = detail.empty() ? std::string(label) : fmt::format("{}: {}", label, detail);
  return fmt::format("{}. Codex verification failed: {}.{}", head, reason,
                     recovery_hint(method, install_host));
}

}  // namespace zazava::codex_setup
