#pragma once

// Starts the built zelm program the way the desktop does: environment only,
// standard output and error into a file.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zelm::server::testing {

inline std::string zelm_program() {
  return std::string(ZAZAVA_BINARY_DIR) + "/zelm/zelm";
}

// A port that was free a moment ago (the program needs a fixed one).
inline unsigned short free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// The environment the desktop gives the sidecar: its administrative token,
// the loopback address with a fixed port, everything optional off, the
// parent's pid (none when empty) and the state folder.
inline std::map<std::string, std::string> sidecar_environment(const std::string& admin_token,
                                                              unsigned short port,
                                                              const std::string& parent_pid,
                                                              const std::string& state_dir) {
  std::map<std::string, std::string> env = {
      {"ZAZAVA_ADMIN_TOKEN", admin_token},   {"VARROW_HOST", "127.0.0.1"},
      {"VARROW_PORT", std::to_string(port)}, {"VARROW_DATABASE_ENABLED", "false"},
      {"VARROW_REDIS_ENABLED", "false"},     {"VARROW_ENABLE_JWT", "false"},
      {"VARROW_ENABLE_API_KEY", "false"},    {"VARROW_RATE_LIMIT_ENABLED", "false"},
      {"ZAZAVA_ZELM_STATE_DIR", state_dir},  {"HOME", state_dir}};
  if (!parent_pid.empty()) env["ZAZAVA_ZELM_PARENT_PID"] = parent_pid;
  return env;
}

// fork + exec with exactly `env` (plus PATH); returns the child's pid.
inline pid_t spawn(const std::vector<std::string>& argv,
                   const std::map<std::string, std::string>& env, const std::string& output_path) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  ::dup2(out, 2);
  std::vector<std::string> env_text = {"PATH=/usr/bin:/bin"};
  for (const auto& [key, value] : env)
    env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& item : env_text)
    envp.push_back(item.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& item : args)
    argp.push_back(item.data());
  argp.push_back(nullptr);
  ::execve(argp[0], argp.data(), envp.data());
  ::_exit(127);
}

// Waits for a child's exit status, at most `limit`.
inline std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

inline std::string read_file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// GET over loopback; the status line and body, or "" when nothing answers.
inline std::string http_get(unsigned short port, const std::string& target) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
  if (ec) return "";
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  boost::asio::write(socket, boost::asio::buffer(request), ec);
  std::string response;
  char buffer[4096];
  for (;;) {
    const auto n = socket.read_some(boost::asio::buffer(buffer), ec);
    response.append(buffer, n);
    if (ec) break;
  }
  return response;
}

// Polls until the server answers /health, at most `limit`.
inline std::string wait_for_health(unsigned short port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    auto answer = http_get(port, "/health");
    if (!answer.empty()) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

}  // namespace zelm::server::testing
