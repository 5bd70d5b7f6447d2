#pragma once
// Test support for agent sessions: temporary folders, the pinned `codex`
// program, and the fake model supplier (fake_responses_server.py) as a
// child process on a free loopback port.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

namespace zazava::testing {

// A fresh folder under the system temp dir, removed on destruction.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "zazava-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The pinned codex program: $ZAZAVA_SOURCE_DIR/.deps/codex/... or PATH.
std::optional<std::filesystem::path> find_codex_program();

// A path of a script in tests/fakes.
std::filesystem::path fake_script(std::string_view name);

// The fake Responses server, running until destruction.
class FakeResponsesServer {
 public:
  // `script`: {"steps": [...]} as README.md describes; `token`: the bearer
  // token the server requires (empty: none).
  // `program`: another fake of tests/fakes with the same command line, such
  // as "fake_chat_supplier.py" (a Chat Completions supplier).
  FakeResponsesServer(const boost::json::value& script, std::string token = {},
                      std::string_view program = "fake_responses_server.py");
  ~FakeResponsesServer();
  FakeResponsesServer(const FakeResponsesServer&) = delete;
  FakeResponsesServer& operator=(const FakeResponsesServer&) = delete;

  int port() const { return port_; }
  std::string base_url() const;  // http://127.0.0.1:PORT/v1
  // Every request received so far, one JSON object each.
  std::vector<boost::json::value> requests() const;
  // How the chat supplier's streamed answers ended so far, one
  // {"number", "end"} object each (fake_chat_supplier.py only).
  std::vector<boost::json::value> stream_ends() const;

 private:
  TempDir dir_;
  int pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

// Writes `config.toml` into `codex_home` for the fake server: model provider
// "fake" with wire_api "responses" and its token read from `env_key`.
void write_fake_codex_config(const std::filesystem::path& codex_home,
                             const FakeResponsesServer& server,
                             std::string_view env_key = "FAKE_MODEL_TOKEN");

}  // namespace zazava::testing
