// The install and update command: the standalone release install against the
// fake release feed (update, repair, every refusal with the old program still
// running), the npm updater as a process, the gate, the closing of the
// program's own codex users, the time limit and the single run.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "common/util/sha256.h"
#include "desktop/codex_setup/codex_installer.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/codex_setup/codex_probe.h"
#include "desktop/codex_setup/codex_setup.h"
#include "desktop/codex_setup/standalone_release.h"
#include "desktop/codex_setup/tests/log_capture.h"
#include "desktop/codex_setup/tests/test_support.h"
#include "tests/fakes/codex_fixture.h"
#include "tests/fakes/fake_release_feed.h"

namespace zazava::codex_setup {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using testing::environment;
using testing::LogCapture;
using testing::read_file_text;
using testing::run_sync;
using testing::write_file;
using zazava::sha256_hex;
using zazava::testing::fake_codex_script;
using zazava::testing::FakeReleaseFeed;
using zazava::testing::make_tar_gz;
using zazava::testing::TempDir;

// Records what the install run ends, in order.
class RecordingUsers final : public CodexUsers {
 public:
  std::vector<std::string> events;
  bool with_sessions = false;
  bool failing_close = false;
  std::chrono::milliseconds stop_delay{0};

  asio::awaitable<void> stop_murrel_runtime() override {
    events.push_back("stop-murrel");
    if (stop_delay.count() > 0) {
      asio::steady_timer timer(co_await asio::this_coro::executor, stop_delay);
      co_await timer.async_wait(asio::use_awaitable);
    }
  }
  asio::awaitable<std::optional<TakenCodexSession>> take_murrel_session() override {
    events.push_back("take-murrel");
    if (!with_sessions) co_return std::nullopt;
    co_return session("murrel-ws", "murrel-profile");
  }
  asio::awaitable<std::vector<TakenCodexSession>> take_workspace_sessions() override {
    events.push_back("take-sessions");
    std::vector<TakenCodexSession> sessions;
    if (with_sessions) {
      sessions.push_back(session("ws1", "p1"));
      sessions.push_back(session("ws2", "p2"));
    }
    co_return sessions;
  }
  asio::awaitable<std::optional<AnsweringBroker>> find_answering_broker() override {
    events.push_back("find-broker");
    if (!with_sessions) co_return std::nullopt;
    co_return AnsweringBroker{4242, 5151,
                              [this]() -> asio::awaitable<std::expected<void, std::string>> {
                                events.push_back("broker-shutdown");
                                co_return std::expected<void, std::string>();
                              }};
  }

 private:
  TakenCodexSession session(std::string workspace, std::string profile) {
    std::string name = "close-" + workspace;
    return {workspace, profile,
            [this, name]() -> asio::awaitable<std::expected<void, std::string>> {
              events.push_back(name);
              if (failing_close) co_return std::unexpected(std::string("pipe closed"));
              co_return std::expected<void, std::string>();
            }};
  }
};

// A fake installed codex in <tmp>/bin and the fake release feed.
class CodexInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.path() / "bin";
    fs::create_directories(bin_);
    env_ = environment({{"PATH", ""},
                        {"HOME", (dir_.path() / "home").string()},
                        {"CODEX_INSTALL_DIR", bin_.string()}});
  }

  void install_old_codex(const std::string& version = "0.1.0") {
    write_file(bin_ / "codex", fake_codex_script(version), 0755);
  }

  // Publishes release `version` whose archive holds `members` (by default a
  // working codex of that version), listing `listed_size` bytes (default: the
  // archive's) and `digest` (default: the archive's).
  std::string publish(const std::string& version,
                      std::optional<std::vector<zazava::testing::TarMember>> members = std::nullopt,
                      std::optional<std::uint64_t> listed_size = std::nullopt,
                      std::optional<std::optional<std::string>> digest = std::nullopt) {
    const std::string asset = platform_release_asset_name();
    std::string archive = make_tar_gz(members.value_or(std::vector<zazava::testing::TarMember>{
        {"codex-" + std::string(platform_release_target()), fake_codex_script(version)}}));
    feed_.set_asset(asset, archive);
    feed_.set_official({200, feed_.github_release_json("rust-v" + version, asset,
                                                       listed_size.value_or(archive.size()),
                                                       digest.value_or(sha256_hex(archive)))});
    return archive;
  }

  CodexSetup make_setup(std::chrono::milliseconds limit = kCodexInstallTimeLimit) {
    return CodexSetup(
        CodexSetupConfig{{feed_.base_url(), feed_.base_url()}, "https://install.test", limit},
        pool_.get_executor(), [] { return std::optional<std::string>(); }, users_,
        [env = env_] { return env; });
  }

  std::expected<std::optional<std::string>, std::string> installed_version() {
    return run_sync(probe_codex_version(std::nullopt, env_));
  }

  bool staging_left_behind() const {
    for (const auto& entry : fs::directory_iterator(bin_)) {
      if (entry.path().filename().string().starts_with(".codex-update-")) return true;
    }
    return false;
  }

  TempDir dir_;
  fs::path bin_;
  CodexEnvironment env_;
  FakeReleaseFeed feed_;
  boost::asio::thread_pool pool_{2};
  std::shared_ptr<RecordingUsers> users_ = std::make_shared<RecordingUsers>();
};

TEST_F(CodexInstallTest, UpdateReplacesTheInstalledProgram) {
  install_old_codex("0.1.0");
  publish("0.2.0");
  users_->with_sessions = true;
  users_->failing_close = true;
  LogCapture log("zazava_lib::codex_update");
  auto setup = make_setup();
  auto result = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->previous_version, "0.1.0");
  EXPECT_EQ(result->updated_version, "0.2.0");
  EXPECT_EQ(result->latest_version, "0.2.0");
  EXPECT_EQ(result->install_method, CodexInstallMethod::unix_standalone);
  EXPECT_EQ(result->closed_workspace_sessions, 2u);
  EXPECT_EQ(result->closed_murrel_sessions, 1u);
  EXPECT_NE(result->stdout_text.find("SHA-256 verified"), std::string::npos) << result->stdout_text;
  EXPECT_TRUE(result->stderr_text.empty());
  EXPECT_FALSE(result->status.update_available);
  EXPECT_EQ(installed_version(), "codex-cli 0.2.0");
  EXPECT_FALSE(staging_left_behind());

  EXPECT_EQ(users_->events, (std::vector<std::string>{
                                "stop-murrel", "take-murrel", "close-murrel-ws", "take-sessions",
                                "close-ws1", "close-ws2", "find-broker", "broker-shutdown"}));
  EXPECT_TRUE(
      log.contains("shutting down murrel hidden codex session workspace_id=murrel-ws "
                   "profile_id=murrel-profile"));
  EXPECT_TRUE(log.contains("murrel hidden codex session shutdown failed: pipe closed"));
  EXPECT_TRUE(log.contains("shutting down workspace sessions count=2"));
  EXPECT_TRUE(log.contains(
      "workspace session shutdown failed workspace_id=ws1 profile_id=p1 error=pipe closed"));
  EXPECT_TRUE(log.contains("shutting down detached workspace broker pid=4242 port=5151"));
  EXPECT_TRUE(log.contains("running codex updater method=unixStandalone detected_bin=Some(\"" +
                           (bin_ / "codex").string() +
                           "\") current=Some(\"0.1.0\") latest=Some(\"0.2.0\") "
                           "closed_workspace_sessions=2 closed_murrel_sessions=1"));
  EXPECT_TRUE(log.contains(
      R"({"closedMurrelSessions":1,"closedWorkspaceSessions":2,"event":"codexBaseUpdateFinished",)"
      R"("installMethod":"unixStandalone","latestVersion":"0.2.0","previousVersion":"0.1.0",)"
      R"("updatedVersion":"0.2.0"})"));
}

TEST_F(CodexInstallTest, BadDownloadsAreRefusedAndTheOldProgramStillRuns) {
  const std::string member = "codex-" + std::string(platform_release_target());
  struct Case {
    std::string what;
    std::function<void()> publish_release;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"checksum mismatch",
       [&] { publish("0.2.0", std::nullopt, std::nullopt, sha256_hex("other bytes")); },
       "does not match its published SHA-256 digest"},
      {"truncated download",
       [&] {
         auto archive = publish("0.2.0", std::nullopt, std::nullopt, std::optional<std::string>());
         feed_.set_asset(platform_release_asset_name(), archive.substr(0, archive.size() / 2));
       },
       "bytes; the release lists"},
      {"larger than listed",
       [&] {
         auto archive = publish("0.2.0");
         feed_.set_asset(platform_release_asset_name(), archive + "extra");
       },
       "response body exceeds"},
      {"corrupted bytes, no digest published",
       [&] {
         auto archive = publish("0.2.0", std::nullopt, std::nullopt, std::optional<std::string>());
         for (std::size_t i = 20; i < archive.size() - 10; ++i)
           archive[i] ^= 0x5A;
         feed_.set_asset(platform_release_asset_name(), archive);
       },
       "is damaged"},
      {"no program in the archive",
       [&] {
         publish("0.2.0", std::vector<zazava::testing::TarMember>{{"README.md", "hello"}});
       },
       "holds no codex"},
      {"a link where the program should be",
       [&] {
         publish("0.2.0", std::vector<zazava::testing::TarMember>{{member, "/bin/sh", 0777, '2'}});
       },
       "holds no codex"},
      {"a program that reports another version",
       [&] {
         publish("0.2.0",
                 std::vector<zazava::testing::TarMember>{{member, fake_codex_script("0.3.0")}});
       },
       "the downloaded codex reports version 0.3.0, expected 0.2.0"},
      {"no asset for this platform",
       [&] {
         publish("0.2.0");
         feed_.set_official(
             {200, feed_.github_release_json("rust-v0.2.0", "codex-other.zip", 10, std::nullopt)});
       },
       "has no asset " + platform_release_asset_name()},
  };
  for (const auto& [what, publish_release, reason] : cases) {
    install_old_codex("0.1.0");
    publish_release();
    auto setup = make_setup();
    auto result = run_sync(setup.install_codex_base_update(std::nullopt));
    ASSERT_FALSE(result) << what;
    EXPECT_TRUE(result.error().starts_with("Official Codex standalone installer failed: "))
        << result.error();
    EXPECT_NE(result.error().find(reason), std::string::npos) << what << ": " << result.error();
    EXPECT_TRUE(result.error().ends_with(
        ". Codex is still usable after installer failure: codex-cli 0.1.0. Recovery command: curl "
        "-fsSL https://install.test/codex/install.sh | CODEX_NON_INTERACTIVE=1 sh"))
        << result.error();
    EXPECT_EQ(installed_version(), "codex-cli 0.1.0") << what;
    EXPECT_FALSE(staging_left_behind()) << what;
  }
}

TEST_F(CodexInstallTest, RepairInstallsWhenNoCodexRuns) {
  publish("0.2.0");
  auto setup = make_setup();
  auto result = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->previous_version);
  EXPECT_EQ(result->updated_version, "0.2.0");
  EXPECT_TRUE(fs::exists(bin_ / "codex"));
}

TEST_F(CodexInstallTest, GateRefusesBeforeTouchingAnything) {
  install_old_codex("0.2.0");
  publish("0.2.0");
  auto setup = make_setup();
  auto latest = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_FALSE(latest);
  EXPECT_EQ(latest.error(), "Codex is already on the latest detected version.");

  // The feed is unreachable while codex runs: the check's own error.
  feed_.set_official({503, ""});
  auto unreachable = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().starts_with("official Codex release check failed: "));
  EXPECT_TRUE(users_->events.empty());
}

TEST_F(CodexInstallTest, ASecondInstallIsRefusedWhileOneRuns) {
  install_old_codex("0.1.0");
  publish("0.2.0");
  users_->stop_delay = std::chrono::milliseconds(500);
  auto setup = make_setup();
  asio::io_context io;
  auto first = asio::co_spawn(io, setup.install_codex_base_update(std::nullopt), asio::use_future);
  auto second = asio::co_spawn(
      io,
      [&]() -> asio::awaitable<std::expected<CodexBaseUpdateResult, std::string>> {
        // Once the first run is past its check and ending the codex users.
        while (users_->events.empty()) {
          asio::steady_timer tick(io, std::chrono::milliseconds(10));
          co_await tick.async_wait(asio::use_awaitable);
        }
        co_return co_await setup.install_codex_base_update(std::nullopt);
      }(),
      asio::use_future);
  io.run();
  auto refused = second.get();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kCodexInstallAlreadyRunning);
  EXPECT_TRUE(first.get());
}

// npm's layout under <tmp>/prefix, with an `npm` beside codex that records
// its arguments and runs `script`.
class NpmInstallTest : public CodexInstallTest {
 protected:
  void SetUp() override {
    CodexInstallTest::SetUp();
    prefix_ = dir_.path() / "prefix";
    package_ = prefix_ / "lib/node_modules/@openai/codex/bin/codex.js";
    write_file(package_, fake_codex_script("0.1.0"), 0755);
    fs::create_directories(prefix_ / "bin");
    fs::create_symlink(package_, prefix_ / "bin/codex");
    env_ = environment({{"PATH", ""}, {"CODEX_INSTALL_DIR", (prefix_ / "bin").string()}});
  }

  void set_npm(const std::string& script) {
    write_file(prefix_ / "bin/npm",
               "#!/bin/sh\necho \"$@\" > '" + (dir_.path() / "npm-args").string() + "'\n" + script,
               0755);
  }

  fs::path prefix_;
  fs::path package_;
};

TEST_F(NpmInstallTest, RunsTheNpmBesideCodexAndVerifiesTheResult) {
  publish("0.2.0");
  // The "install" rewrites the package's program.
  set_npm("printf '%s' '" + fake_codex_script("0.2.0") + "' > '" + package_.string() +
          "'\necho 'added 1 package'\n");
  auto setup = make_setup();
  auto result = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file_text(dir_.path() / "npm-args"), "install -g @openai/codex\n");
  EXPECT_EQ(result->install_method, CodexInstallMethod::npm_global);
  EXPECT_EQ(result->stdout_text, "added 1 package");
  EXPECT_EQ(result->updated_version, "0.2.0");
}

TEST_F(NpmInstallTest, FailureTextsSayWhatFailedAndWhetherCodexStillRuns) {
  publish("0.2.0");
  set_npm("echo 'npm ERR! network' >&2\nexit 1\n");
  auto setup = make_setup();
  auto failed = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "npm global Codex updater failed: npm ERR! network. Codex is still usable after "
            "installer failure: codex-cli 0.1.0. Recovery command: npm install -g @openai/codex");

  // The installer exits 0 but leaves a codex that prints nothing.
  set_npm("printf '#!/bin/sh\\nexit 0\\n' > '" + package_.string() + "'\n");
  auto empty = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(),
            "npm global Codex updater finished. Codex verification failed: `codex --version` "
            "returned an empty version. Recovery command: npm install -g @openai/codex");
}

TEST_F(NpmInstallTest, AnInstallerOverTheTimeLimitIsEnded) {
  publish("0.2.0");
  set_npm("echo started\nexec sleep 30\n");
  // The limit also covers the check before the installer: room enough for
  // it on a loaded machine, so that the installer is what runs out of time.
  auto setup = make_setup(std::chrono::milliseconds(4000));
  auto started = std::chrono::steady_clock::now();
  auto result = run_sync(setup.install_codex_base_update(std::nullopt));
  ASSERT_FALSE(result);
  EXPECT_TRUE(
      result.error().starts_with("npm global Codex updater timed out after 4 seconds: "
                                 "started. Codex is still usable"))
      << result.error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(CodexInstallerPiecesTest, InstallerProcessOfEachMethod) {
  TempDir dir;
  auto env = environment({{"PATH", "/usr/bin"}});
  // Global npm layout with npm beside codex.
  const fs::path global = dir.path() / "usr/lib/node_modules/@openai/codex/bin/codex.js";
  write_file(global, "#!/bin/sh\n", 0755);
  fs::create_directories(dir.path() / "usr/bin");
  fs::create_symlink(global, dir.path() / "usr/bin/codex");
  write_file(dir.path() / "usr/bin/npm", "#!/bin/sh\n", 0755);
  auto npm = codex_install_command((dir.path() / "usr/bin/codex").string(),
                                   CodexInstallMethod::npm_global, env);
  ASSERT_TRUE(npm);
  EXPECT_EQ(npm->program, dir.path() / "usr/bin/npm");
  EXPECT_EQ(npm->args, (std::vector<std::string>{"install", "-g", "@openai/codex"}));
  EXPECT_EQ(npm->path, codex_search_path((dir.path() / "usr/bin/codex").string(), env));

  // A project's own npm install is updated in place; no npm beside it.
  const fs::path local = dir.path() / "proj/node_modules/@openai/codex/bin/codex.js";
  write_file(local, "#!/bin/sh\n", 0755);
  fs::create_directories(dir.path() / "proj/node_modules/.bin");
  fs::create_symlink(local, dir.path() / "proj/node_modules/.bin/codex");
  auto project = codex_install_command((dir.path() / "proj/node_modules/.bin/codex").string(),
                                       CodexInstallMethod::npm_global, env);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->program, "npm");
  EXPECT_EQ(project->args,
            (std::vector<std::string>{"install", "--prefix", (dir.path() / "proj").string(),
                                      "@openai/codex@latest"}));

  auto brew = codex_install_command(std::nullopt, CodexInstallMethod::homebrew_cask, env);
  ASSERT_TRUE(brew);
  EXPECT_EQ(brew->program, "brew");
  EXPECT_EQ(brew->args, (std::vector<std::string>{"upgrade", "--cask", "codex"}));
  EXPECT_FALSE(brew->path);
}

TEST(CodexInstallerPiecesTest, FailureTexts) {
  const auto method = CodexInstallMethod::unix_standalone;
  const std::string hint =
      " Recovery command: curl -fsSL https://h/codex/install.sh | CODEX_NON_INTERACTIVE=1 sh";
  EXPECT_EQ(codex_installer_failure_text("L failed", " out ", "  ", std::optional<std::string>(),
                                         method, "https://h"),
            "L failed: out. Codex started after installer failure, but `codex --version` was "
            "empty." +
                hint);
  EXPECT_EQ(codex_installer_failure_text("L failed", "", "", std::unexpected(std::string("gone")),
                                         method, "https://h"),
            "L failed. Codex is not usable after installer failure: gone." + hint);
  EXPECT_EQ(codex_verification_failure_text("L finished", "", "", "why", method, "https://h"),
            "L finished. Codex verification failed: why." + hint);
  EXPECT_EQ(codex_verification_failure_text("L finished", "o", "e", "why", method, "https://h"),
            "L finished: e. Codex verification failed: why." + hint);
}

}  // namespace
}  // namespace zazava::codex_setup
