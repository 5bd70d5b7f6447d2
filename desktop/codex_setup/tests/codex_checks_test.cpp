// Install-method detection, the version probe, the doctor and the update
// check, against the pinned agent, small fake `codex` scripts and the fake
// release feed.

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include "desktop/codex_setup/codex_install_method.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/codex_setup/codex_probe.h"
#include "desktop/codex_setup/codex_setup.h"
#include "desktop/codex_setup/tests/test_support.h"
#include "tests/fakes/codex_fixture.h"
#include "tests/fakes/fake_release_feed.h"

namespace zazava::codex_setup {
namespace {

namespace fs = std::filesystem;
using testing::environment;
using testing::run_sync;
using testing::write_file;
using zazava::testing::FakeReleaseFeed;
using zazava::testing::TempDir;

constexpr std::string_view kNotFound =
    "Codex CLI not found. Install Codex and ensure `codex` is on your PATH.";

// The pinned agent's folder of executables, when the set-up script ran.
std::optional<fs::path> pinned_codex_folder() {
  auto program = zazava::testing::find_codex_program();
  if (!program) return std::nullopt;
  return program->parent_path();
}

TEST(InstallMethodTest, ClassifiesByPlaceAndLauncherText) {
  struct Case {
    std::string path;
    std::optional<std::string> text;
    std::optional<CodexInstallMethod> expected;
  };
  const std::vector<Case> cases = {
      {"/home/a/.codex/packages/standalone/0.47.0/codex", std::nullopt,
       CodexInstallMethod::unix_standalone},
      {R"(C:\Users\a\AppData\Local\Programs\DadeZE\Codex\bin\codex.exe)", std::nullopt,
       CodexInstallMethod::unix_standalone},
      {"/usr/lib/node_modules/@openai/codex/bin/codex.js", std::nullopt,
       CodexInstallMethod::npm_global},
      {"/x/NODE_MODULES/@DadeZE/Codex/bin/codex.js", std::nullopt, CodexInstallMethod::npm_global},
      {"/home/a/npm/codex.cmd", R"(node "%dp0%\node_modules\@dadeze\codex\bin\codex.js" %*)",
       CodexInstallMethod::npm_global},
      {"/opt/homebrew/Caskroom/codex/0.47.0/codex", std::nullopt,
       CodexInstallMethod::homebrew_cask},
      {"/usr/local/bin/codex", std::string("#!/bin/sh\nexec other\n"), std::nullopt},
  };
  for (const auto& [path, text, expected] : cases) {
    EXPECT_EQ(classify_codex_install_path(path, text), expected) << path;
  }
  EXPECT_EQ(codex_manual_command(CodexInstallMethod::unix_standalone, "https://host"),
            "curl -fsSL https://host/codex/install.sh | CODEX_NON_INTERACTIVE=1 sh");
  EXPECT_EQ(codex_manual_command(CodexInstallMethod::windows_standalone, "https://host"),
            "powershell -ExecutionPolicy Bypass -c \"$env:CODEX_NON_INTERACTIVE=1; irm "
            "https://host/codex/install.ps1 | iex\"");
  EXPECT_EQ(codex_manual_command(CodexInstallMethod::npm_global, "https://host"),
            "npm install -g @openai/codex");
}

TEST(InstallMethodTest, DetectsByLinkTargetAndFallsBackToStandalone) {
  TempDir dir;
  auto env = environment({{"PATH", (dir.path() / "bin").string()}});
  EXPECT_EQ(detect_codex_install_method(std::nullopt, env).method,
            CodexInstallMethod::unix_standalone);
  EXPECT_FALSE(detect_codex_install_method(std::nullopt, env).located);

  // npm's layout: bin/codex links into the package.
  const fs::path package = dir.path() / "lib/node_modules/@openai/codex/bin/codex.js";
  write_file(package, "#!/usr/bin/env node\n", 0755);
  fs::create_directories(dir.path() / "bin");
  fs::create_symlink(package, dir.path() / "bin/codex");
  auto npm = detect_codex_install_method(std::nullopt, env);
  EXPECT_EQ(npm.located, (dir.path() / "bin/codex").string());
  EXPECT_EQ(npm.method, CodexInstallMethod::npm_global);

  // An unrelated program.
  write_file(dir.path() / "other/codex", "#!/bin/sh\n", 0755);
  EXPECT_EQ(detect_codex_install_method((dir.path() / "other/codex").string(), env).method,
            CodexInstallMethod::unix_standalone);
}

TEST(InstallMethodTest, ThePinnedAgentIsAnNpmInstallFoundInTheProjectFolder) {
  auto folder = pinned_codex_folder();
  if (!folder) GTEST_SKIP() << "run scripts/setup for the pinned codex";
  TempDir home;
  auto env = environment({{"PATH", ""}, {"HOME", home.path().string()}}, *folder);
  auto detection = detect_codex_install_method(std::nullopt, env);
  EXPECT_EQ(detection.located, (*folder / "codex").string());
  EXPECT_EQ(detection.method, CodexInstallMethod::npm_global);
}

// A CodexSetup over a fixed environment and the fake feed.
struct CheckFixture {
  explicit CheckFixture(CodexEnvironment env, std::optional<std::string> saved = std::nullopt)
      : setup(
            CodexSetupConfig{
                {feed.base_url(), feed.base_url()}, "https://install.test", kCodexInstallTimeLimit},
            pool.get_executor(), [saved] { return saved; }, nullptr, [env] { return env; }) {}

  FakeReleaseFeed feed;
  boost::asio::thread_pool pool{2};
  CodexSetup setup;
};

TEST(CodexDoctorTest, ThePinnedAgentPassesEveryCheck) {
  auto folder = pinned_codex_folder();
  if (!folder) GTEST_SKIP() << "run scripts/setup for the pinned codex";
  TempDir home;
  CheckFixture fixture(environment({{"PATH", ""}, {"HOME", home.path().string()}}, *folder));
  auto report = run_sync(fixture.setup.codex_doctor(std::nullopt));
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->version, "codex-cli 0.169.0");
  EXPECT_TRUE(report->app_server_ok);
  EXPECT_TRUE(report->ok);
  EXPECT_FALSE(report->codex_bin);
  EXPECT_NE(report->path->find(folder->string()), std::string::npos);
  EXPECT_EQ(json::to_json(*report).substr(0, 20), R"({"appServerOk":true,)");
}

TEST(CodexDoctorTest, ReportsEachMissingPiece) {
  TempDir dir;
  const std::string home = (dir.path() / "home").string();
  // No codex anywhere, an empty PATH.
  {
    CheckFixture fixture(environment({{"PATH", ""}, {"HOME", home}}));
    auto report = run_sync(fixture.setup.codex_doctor(std::nullopt));
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), kNotFound);
  }
  struct Case {
    std::string script;
    std::expected<CodexDoctorReport, std::string> expected;
  };
  const std::vector<Case> cases = {
      // --version prints nothing.
      {"#!/bin/sh\nexit 0\n",
       CodexDoctorReport{true, std::nullopt, false, std::nullopt, std::nullopt}},
      // app-server --help fails.
      {"#!/bin/sh\n[ \"$1\" = --version ] && echo 'codex-cli 1.0.0' && exit 0\nexit 2\n",
       CodexDoctorReport{false, std::nullopt, false, std::nullopt, "codex-cli 1.0.0"}},
      {"#!/bin/sh\necho 'out text'\necho ' bad flag ' >&2\nexit 3\n",
       std::unexpected("Codex CLI failed to start: bad flag")},
      {"#!/bin/sh\necho ' only out '\nexit 3\n",
       std::unexpected("Codex CLI failed to start: only out")},
      {"#!/bin/sh\nexit 3\n", std::unexpected("Codex CLI failed to start.")},
  };
  for (const auto& [script, expected] : cases) {
    const fs::path program = dir.path() / "bin/codex";
    write_file(program, script, 0755);
    CheckFixture fixture(environment({{"PATH", ""}, {"HOME", home}}));
    auto report = run_sync(fixture.setup.codex_doctor("  " + program.string() + " "));
    ASSERT_EQ(report.has_value(), expected.has_value()) << script;
    if (!report) {
      EXPECT_EQ(report.error(), expected.error());
      continue;
    }
    EXPECT_EQ(report->app_server_ok, expected->app_server_ok) << script;
    EXPECT_EQ(report->ok, expected->ok) << script;
    EXPECT_EQ(report->version, expected->version) << script;
    // The argument is reported as given, blanks included, and the path is
    // built from it untouched.
    EXPECT_EQ(report->codex_bin, "  " + program.string() + " ");
  }
}

TEST(CodexDoctorTest, ABlankArgumentChecksTheSavedSetting) {
  TempDir dir;
  const fs::path program = dir.path() / "codex";
  write_file(program, zazava::testing::fake_codex_script("2.0.0"), 0755);
  CheckFixture fixture(environment({{"PATH", ""}}), program.string());
  auto report = run_sync(fixture.setup.codex_doctor(" \t"));
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->codex_bin, program.string());
  EXPECT_EQ(report->version, "codex-cli 2.0.0");
  EXPECT_TRUE(report->ok);
}

TEST(CodexProbeTest, AHangingProgramTimesOut) {
  TempDir dir;
  const fs::path program = dir.path() / "codex";
  write_file(program, "#!/bin/sh\nsleep 30\n", 0755);
  auto probe = run_sync(probe_codex_version(program.string(), environment({{"PATH", ""}})));
  ASSERT_FALSE(probe);
  EXPECT_EQ(probe.error(), "Timed out while checking Codex CLI.");
}

TEST(UpdateCheckTest, NoCodexAnywhere) {
  TempDir dir;
  CheckFixture fixture(environment({{"PATH", ""}, {"HOME", (dir.path() / "home").string()}}));
  fixture.feed.set_official({200, R"({"tag_name":"rust-v0.47.0"})"});
  auto status = run_sync(fixture.setup.check_codex_base_update(std::nullopt));
  EXPECT_EQ(json::to_json(status),
            R"({"ok":false,"codexUsable":false,"codexBin":null,"currentVersionRaw":null,)"
            R"("currentVersion":null,"latestVersion":"0.47.0","updateAvailable":false,)"
            R"("installerAvailable":true,"repairAvailable":true,"installMethod":"unixStandalone",)"
            R"("recoveryCommand":"curl -fsSL https://install.test/codex/install.sh | )"
            R"(CODEX_NON_INTERACTIVE=1 sh","checkedAtMs":)" +
                std::to_string(status.checked_at_ms) + R"(,"error":")" + std::string(kNotFound) +
                R"("})");
  EXPECT_GT(status.checked_at_ms, 0u);
}

TEST(UpdateCheckTest, ComparesInstalledAndLatestVersions) {
  struct Case {
    std::string output;  // what `codex --version` prints
    std::optional<std::string> latest_tag;
    bool ok;
    std::optional<std::string> current;
    bool update_available;
  };
  const std::vector<Case> cases = {
      {"codex-cli 0.46.0", "rust-v0.47.0", true, "0.46.0", true},
      {"codex-cli 0.99.0", "rust-v0.100.0", true, "0.99.0", true},
      {"codex-cli 0.47.0", "v0.47.0", true, "0.47.0", false},
      {"codex-cli 0.48.0", "0.47.0", true, "0.48.0", false},
      {"codex-cli 0.48.0-alpha.2", "rust-v0.49.0", true, std::nullopt, false},
      {"", "rust-v0.47.0", true, std::nullopt, false},
      {"codex-cli 0.46.0", std::nullopt, false, "0.46.0", false},
  };
  TempDir dir;
  for (const auto& [output, latest_tag, ok, current, update_available] : cases) {
    const fs::path program = dir.path() / "codex";
    write_file(program, "#!/bin/sh\necho '" + output + "'\n", 0755);
    CheckFixture fixture(environment({{"PATH", ""}}));
    if (latest_tag) {
      fixture.feed.set_official({200, R"({"tag_name":")" + *latest_tag + R"("})"});
    }
    auto status = run_sync(fixture.setup.check_codex_base_update(program.string()));
    EXPECT_EQ(status.ok, ok) << output;
    EXPECT_TRUE(status.codex_usable) << output;
    EXPECT_FALSE(status.repair_available) << output;
    EXPECT_EQ(status.current_version, current) << output;
    EXPECT_EQ(status.current_version_raw,
              output.empty() ? std::nullopt : std::optional<std::string>(output));
    EXPECT_EQ(status.update_available, update_available) << output;
    EXPECT_EQ(status.codex_bin, program.string());
    if (!latest_tag) {
      EXPECT_FALSE(status.latest_version);
      ASSERT_TRUE(status.error);
      EXPECT_TRUE(status.error->starts_with("official Codex release check failed: "));
    } else {
      EXPECT_FALSE(status.error) << *status.error;
    }
  }
}

TEST(UpdateCheckTest, EffectiveValueIsTheArgumentUnlessBlank) {
  CheckFixture fixture(environment({}), std::string("/saved/codex"));
  EXPECT_EQ(fixture.setup.effective_codex_bin(std::nullopt), "/saved/codex");
  EXPECT_EQ(fixture.setup.effective_codex_bin(std::string(" \n ")), "/saved/codex");
  EXPECT_EQ(fixture.setup.effective_codex_bin(std::string(" /x/codex ")), " /x/codex ");
}

}  // namespace
}  // namespace zazava::codex_setup
