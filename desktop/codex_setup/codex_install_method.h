#pragma once

// How the `codex` program was installed, and the command that a user can run
// by hand to install, repair or update it that way.
//
// On Linux the standalone method is `unixStandalone`: wherever the Windows
// program would take a place as the Windows standalone install (its install
// folder, or a place that says nothing), this one takes it as the Unix one.

#include <optional>
#include <string>
#include <string_view>

#include "common/json/record.h"
#include "desktop/codex_setup/codex_environment.h"

namespace zazava::codex_setup {

enum class CodexInstallMethod { npm_global, homebrew_cask, windows_standalone, unix_standalone };

// The npm package of the agent, as the set-up script installs it.
inline constexpr std::string_view kCodexNpmPackage = "@openai/codex";
inline constexpr std::string_view kDefaultCodexInstallHost = "https://dadeze.com";

std::string_view install_method_name(CodexInstallMethod method);

// The manual command of a method; the standalone ones name the install
// scripts on `install_host` ("/codex/install.ps1", "/codex/install.sh").
std::string codex_manual_command(CodexInstallMethod method, std::string_view install_host);

// By plain substring tests on the path and the file's text, lower-cased and
// with "\" read as "/"; none when neither says anything.
std::optional<CodexInstallMethod> classify_codex_install_path(
    std::string_view path, const std::optional<std::string>& file_text);

struct CodexInstallDetection {
  std::optional<std::string> located;
  CodexInstallMethod method = CodexInstallMethod::unix_standalone;
};

// Locates the executable (locate_codex_executables), reads it when it is a
// small text file (a launcher script), and classifies its canonical path,
// then its located path; the standalone method when nothing decides.
CodexInstallDetection detect_codex_install_method(const std::optional<std::string>& configured,
                                                  const CodexEnvironment& env);

}  // namespace zazava::codex_setup

template <>
struct zazava::json::EnumTraits<zazava::codex_setup::CodexInstallMethod> {
  using E = zazava::codex_setup::CodexInstallMethod;
  static constexpr std::array names = {
      std::pair{E::npm_global, std::string_view("npmGlobal")},
      std::pair{E::homebrew_cask, std::string_view("homebrewCask")},
      std::pair{E::windows_standalone, std::string_view("windowsStandalone")},
      std::pair{E::unix_standalone, std::string_view("unixStandalone")},
  };
};
