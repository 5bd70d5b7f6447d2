#pragma once
// The real broker process (the `zazava` executable in its broker role) in a
// temporary application folder, and plain line exchanges with it.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "common/process/child_process.h"
#include "common/util/atomic_file.h"
#include "desktop/agent/session/broker_launch.h"
#include "desktop/agent/session/broker_protocol.h"
#include "desktop/settings/app_settings.h"
#include "desktop/settings/settings_document.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent::testing {

namespace fx = zazava::testing;

inline std::filesystem::path zazava_program() {
  return std::filesystem::path(ZAZAVA_BINARY_DIR) / "desktop" / "zazava";
}

// Polls until `condition` holds or `limit` passes.
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

inline bool process_alive(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// An application folder: app-state.sqlite with the settings' codex program
// set to the fake agent, and one workspace row.
class BrokerFolder {
 public:
  BrokerFolder() {
    std::filesystem::create_directories(data_dir());
    auto pool = app_state::open_app_state_db(data_dir() / app_state::kAppStateFileName);
    if (!pool) throw std::runtime_error(pool.error());
    auto settings = settings::default_app_settings();
    settings.codex_bin = fake_agent().string();
    if (auto saved = settings::save_app_settings_document(*pool, settings, 1); !saved) {
      throw std::runtime_error(saved.error());
    }
    auto connection = pool->acquire();
    (*connection)
        ->exec(
            "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
            "updated_at_ms) VALUES ('w1', 'Workspace', '/tmp', '/tmp', 0, 0)");
  }

  std::filesystem::path data_dir() const { return root_.path() / "data"; }
  std::filesystem::path state_dir() const { return root_.path() / "state"; }
  std::filesystem::path info_path() const { return data_dir() / kBrokerInfoFileName; }
  std::filesystem::path log_file() const {
    return state_dir() / "ai.zazava.tolmen" / "logs" / "workspace-session-broker.log";
  }
  std::string log_text() const {
    std::ifstream in(log_file());
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  static std::filesystem::path fake_agent() { return fx::fake_script("fake_app_server.py"); }

 private:
  fx::TempDir root_{"broker-folder"};
};

// The broker process, killed (SIGKILL) and reaped on destruction if it
// still runs. The constructor waits for its info file.
class BrokerProcess {
 public:
  BrokerProcess(const BrokerFolder& folder, std::string token,
                std::map<std::string, std::string> env = {},
                std::vector<std::string> extra_args = {})
      : token_(std::move(token)), info_path_(folder.info_path()) {
    process::SpawnOptions options;
    options.program = zazava_program();
    options.args = {"__workspace_session_broker", info_path_.string()};
    for (auto& arg : extra_args)
      options.args.push_back(std::move(arg));
    process::Environment environment = process::current_environment();
    // Owned by this test process: a broker left behind by a crashed test
    // ends after its idle time-out.
    environment["ZAZAVA_OWNER_PID"] = std::to_string(::getpid());
    environment.erase("ZAZAVA_OWNER_EXE");
    environment["XDG_STATE_HOME"] = folder.state_dir().string();
    environment[kBrokerTokenVariable] = token_;
    for (auto& [name, value] : env)
      environment[name] = value;
    options.env = std::move(environment);
    options.stderr_ = process::Stdio::null();
    options.group = process::ProcessGroup::new_session();
    auto child = process::spawn_process(io_.get_executor(), options);
    if (!child) throw std::runtime_error(child.error());
    child_.emplace(std::move(*child));
    wait_until([&] { return read_info().has_value(); });
  }
  ~BrokerProcess() {
    if (child_ && child_->running()) {
      child_->send_signal(SIGKILL);
      child_->wait();
    }
  }

  pid_t pid() const { return child_->pid(); }
  // The info file while it names this process.
  std::optional<BrokerInfo> read_info() const {
    auto text = read_file(info_path_);
    if (!text) return std::nullopt;
    auto info = json::from_json<BrokerInfo>(*text);
    if (!info || info->pid != static_cast<std::uint32_t>(child_->pid())) return std::nullopt;
    return *info;
  }
  BrokerInfo info() const { return read_info().value(); }
  // The exit status once the process ended within `limit`.
  std::optional<process::ExitStatus> wait_exit(std::chrono::milliseconds limit) {
    return child_->wait_for(limit);
  }
  const std::string& token() const { return token_; }

 private:
  boost::asio::io_context io_;
  std::string token_;
  std::filesystem::path info_path_;
  std::optional<process::ChildProcess> child_;
};

// Sends `line` (a line feed added unless `raw`), ends the sending side and
// reads until the broker closes: every line it sent.
inline std::vector<std::string> exchange_lines(std::uint16_t port, const std::string& line,
                                               bool raw = false) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::address_v4::loopback(), port});
  boost::asio::write(socket, boost::asio::buffer(raw ? line : line + "\n"));
  boost::system::error_code ec;
  socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
  std::string received;
  std::array<char, 65536> chunk{};
  while (true) {
    const std::size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
    if (ec) break;
    received.append(chunk.data(), n);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < received.size()) {
    const auto end = received.find('\n', start);
    lines.push_back(received.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace zazava::agent::testing

namespace zazava::agent::testing {

// A client connection held open (a subscription), read line by line.
class RawConnection {
 public:
  RawConnection(std::uint16_t port, const std::string& line) : socket_(io_) {
    socket_.connect({boost::asio::ip::address_v4::loopback(), port});
    boost::asio::write(socket_, boost::asio::buffer(line + "\n"));
  }
  // The next line within `limit`; nothing at the end of the stream or when
  // the time is up.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      if (auto end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{socket_.native_handle(), POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      std::array<char, 65536> chunk{};
      boost::system::error_code ec;
      const std::size_t n = socket_.read_some(boost::asio::buffer(chunk), ec);
      if (ec) return std::nullopt;
      pending_.append(chunk.data(), n);
    }
  }
  void close() {
    boost::system::error_code ignored;
    socket_.close(ignored);
  }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  std::string pending_;
};

}  // namespace zazava::agent::testing
