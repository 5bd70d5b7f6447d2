#include "tests/fakes/codex_fixture.h"

#include "common/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "common/process/child_process.h"

extern char** environ;

namespace zazava::testing {
namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate =
        fs::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      path_ = fs::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::optional<fs::path> find_codex_program() {
#ifdef ZAZAVA_SOURCE_DIR
  fs::path pinned = fs::path(ZAZAVA_SOURCE_DIR) / ".deps/codex/node_modules/.bin/codex";
  if (fs::exists(pinned)) return pinned;
#endif
  if (const char* path = std::getenv("PATH")) {
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      fs::path candidate = fs::path(dir) / "codex";
      if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return std::nullopt;
}

fs::path fake_script(std::string_view name) {
#ifdef ZAZAVA_SOURCE_DIR
  return fs::path(ZAZAVA_SOURCE_DIR) / "tests/fakes" / name;
#else
  return fs::path("tests/fakes") / name;
#endif
}

FakeResponsesServer::FakeResponsesServer(const boost::json::value& script, std::string token,
                                         std::string_view program)
    : dir_("fake-responses") {
  const fs::path script_path = dir_.path() / "script.json";
  std::ofstream(script_path) << boost::json::serialize(script);
  const std::string server = fake_script(program).string();
  const std::string log = (dir_.path() / "requests.jsonl").string();
  std::vector<std::string> args = {"python3", server, "--script", script_path.string(),
                                   "--log",   log};
  if (!token.empty()) {
    args.push_back("--token");
    args.push_back(token);
  }
  int in_pipe[2], out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  if (rc != 0) throw std::runtime_error("cannot start python3");
  pid_ = pid;
  // Ours to reap: keeps a runtime job's orphan reaper off it, so that the
  // pid killed below is never one the system gave to another process.
  zazava::process::mark_owned_child(pid_);
  stdin_fd_ = in_pipe[1];
  std::string line;
  char c = 0;
  while (::read(out_pipe[0], &c, 1) == 1 && c != '\n')
    line.push_back(c);
  ::close(out_pipe[0]);
  auto parsed = boost::json::parse(line);
  port_ = static_cast<int>(parsed.at("port").to_number<int>());
}

FakeResponsesServer::~FakeResponsesServer() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    zazava::process::forget_owned_child(pid_);
  }
}

std::string FakeResponsesServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/v1";
}

namespace {

std::vector<boost::json::value> read_json_lines(const fs::path& path) {
  std::vector<boost::json::value> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) out.push_back(boost::json::parse(line));
  }
  return out;
}

}  // namespace

std::vector<boost::json::value> FakeResponsesServer::requests() const {
  return read_json_lines(dir_.path() / "requests.jsonl");
}

std::vector<boost::json::value> FakeResponsesServer::stream_ends() const {
  return read_json_lines(dir_.path() / "streams.jsonl");
}

void write_fake_codex_config(const fs::path& codex_home, const FakeResponsesServer& server,
                             std::string_view env_key) {
  std::ofstream config(codex_home / "config.toml");
  config << "model = \"fake-model\"\n"
         << "model_provider = \"fake\"\n"
         << "[model_providers.fake]\n"
         << "name = \"Fake\"\n"
         << "base_url = \"" << server.base_url() << "\"\n"
         << "wire_api = \"responses\"\n"
         << "env_key = \"" << env_key << "\"\n";
}

}  // namespace zazava::testing
