#include "desktop/codex_setup/codex_install_method.h"

#include <filesystem>

#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"
#include "desktop/codex_setup/codex_locator.h"

namespace zazava::codex_setup {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxLauncherScriptBytes = 131'072;

// The Part's scope names the package by its placeholder name; the package
// installed here is the agent's real one. Both are recognised.
constexpr std::string_view kPackageFolders[] = {"@dadeze/codex", "@openai/codex"};

std::string normalized_for_match(std::string_view text) {
  std::string out = text::to_ascii_lower(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::optional<std::string> read_small_text_file(const fs::path& path) {
  auto content = read_regular_file(path, kMaxLauncherScriptBytes);
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  return std::move(*content);
}

}  // namespace

std::string_view install_method_name(CodexInstallMethod method) {
  return json::enum_name(method);
}

std::string codex_manual_command(CodexInstallMethod method, std::string_view install_host) {
  switch (method) {
    case CodexInstallMethod::npm_global:
      return "npm install -g " + std::string(kCodexNpmPackage);
    case CodexInstallMethod::homebrew_cask:
      return "brew upgrade --cask codex";
    case CodexInstallMethod::windows_standalone:
      return "powershell -ExecutionPolicy Bypass -c \"$env:CODEX_NON_INTERACTIVE=1; irm " +
             std::string(install_host) + "/codex/install.ps1 | iex\"";
    case CodexInstallMethod::unix_standalone:
      return "curl -fsSL " + std::string(install_host) +
             "/codex/install.sh | CODEX_NON_INTERACTIVE=1 sh";
  }
  return {};
}

std::optional<CodexInstallMethod> classify_codex_install_path(
    std::string_view path, const std::optional<std::string>& file_text) {
  const std::string normalized = normalized_for_match(path);
  if (contains(normalized, "/.codex/packages/standalone/") ||
      contains(normalized, "/programs/dadeze/codex/bin/")) {
    return CodexInstallMethod::unix_standalone;
  }
  for (std::string_view package : kPackageFolders) {
    if (contains(normalized, "/node_modules/" + std::string(package) + "/")) {
      return CodexInstallMethod::npm_global;
    }
  }
  if (file_text) {
    const std::string text = normalized_for_match(*file_text);
    for (std::string_view package : kPackageFolders) {
      if (contains(text, "node_modules/" + std::string(package) + "/") ||
          contains(text, std::string(package) + "/bin/codex")) {
        return CodexInstallMethod::npm_global;
      }
    }
  }
  if (contains(normalized, "/caskroom/codex/")) return CodexInstallMethod::homebrew_cask;
  return std::nullopt;
}

CodexInstallDetection detect_codex_install_method(const std::optional<std::string>& configured,
                                                  const CodexEnvironment& env) {
  CodexInstallDetection detection;
  detection.located = locate_codex_executables(configured, env);
  if (!detection.located) return detection;
  const fs::path located(*detection.located);
  const auto file_text = read_small_text_file(located);
  std::optional<CodexInstallMethod> method;
  std::error_code ec;
  fs::path canonical = fs::canonical(located, ec);
  if (!ec) method = classify_codex_install_path(text::to_valid_utf8(canonical.native()), file_text);
  if (!method) method = classify_codex_install_path(*detection.located, file_text);
  detection.method = method.value_or(CodexInstallMethod::unix_standalone);
  return detection;
}

}  // namespace zazava::codex_setup
