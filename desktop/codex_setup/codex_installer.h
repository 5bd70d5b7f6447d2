#pragma once

// The pieces of the install command that need no running system: the label
// and the process of each install method's updater, and the two failure
// texts. The run itself is CodexSetup::install_codex_base_update.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/codex_setup/codex_environment.h"
#include "desktop/codex_setup/codex_install_method.h"

namespace zazava::codex_setup {

std::string_view codex_installer_label(CodexInstallMethod method);

// `folder`/`base_name` when it names an existing file (links followed, not a
// folder); none without a folder.
std::optional<std::filesystem::path> find_installer_beside_codex(
    const std::optional<std::filesystem::path>& folder, std::string_view base_name);

// The npm install that holds the located program, when it is a project's own
// install (<prefix>/node_modules/...) rather than npm's global one
// (<prefix>/lib/node_modules/...): its prefix.
std::optional<std::filesystem::path> npm_local_prefix(std::string_view canonical_path);

struct InstallerProcess {
  std::filesystem::path program;
  std::vector<std::string> args;
  // The child's PATH, when set.
  std::optional<std::string> path;
};

// The updater process of the npm and Homebrew methods. The standalone methods
// run no process: they install the release themselves (standalone_release.h).
std::expected<InstallerProcess, std::string> codex_install_command(
    const std::optional<std::string>& located, CodexInstallMethod method,
    const CodexEnvironment& env);

// Probe results as the texts need them: the version text, none when the
// probe printed nothing, or the probe's error.
using ProbeOutcome = std::expected<std::optional<std::string>, std::string>;

std::string codex_installer_failure_text(std::string_view label, std::string_view stdout_text,
                                         std::string_view stderr_text, const ProbeOutcome& probe,
                                         CodexInstallMethod method, std::string_view install_host);

std::string codex_verification_failure_text(std::string_view label, std::string_view stdout_text,
                                            std::string_view stderr_text, std::string_view reason,
                                            CodexInstallMethod method,
                                            std::string_view install_host);

}  // namespace zazava::codex_setup
