#include "desktop/agent/broker/workspace_session_broker.h"

#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "common/util/private_folder.h"
#include "desktop/agent/broker/broker_requests.h"
#include "desktop/agent/session/broker_line_io.h"

namespace zazava::agent {
namespace {

using namespace boost::asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;

constexpr int kRuntimeThreads = 2;
constexpr int kBlockingThreads = 2;

auto broker_log() {
  return log::logger("zazava_lib::app_server_detached");
}

[[noreturn]] void end_process() {
  log::flush_logs();
  // Destructors would race the runtime's threads; the runtime job ends
  // whatever children are left.
  std::_Exit(0);
}

std::expected<void, std::string> publish_info(const std::filesystem::path& info_path,
                                              const BrokerInfo& info) {
  if (auto parent = info_path.parent_path(); !parent.empty()) {
    if (auto made = ensure_private_dir(parent); !made) return made;
  }
  return write_file_atomically(info_path, broker_info_text(info), 0600);
}

asio::awaitable<std::expected<std::optional<std::string>, std::string>> read_request_line(
    tcp::socket& socket, asio::streambuf& buffer) {
  asio::steady_timer timer(socket.get_executor(), kBrokerRequestReadTimeout);
  auto raced = co_await (read_json_line(socket, buffer, kMaxBrokerRequestLineBytes) ||
                         timer.async_wait(asio::use_awaitable));
  if (raced.index() == 0) co_return std::get<0>(std::move(raced));
  co_return std::unexpected(std::string("request line not received in time"));
}

asio::awaitable<void> serve_broker_connection(tcp::socket socket, WorkspaceBrokerState& state) {
  state.touch_broker_activity();
  std::expected<void, std::string> outcome;
  asio::streambuf buffer;
  auto line = co_await read_request_line(socket, buffer);
  if (!line) {
    outcome = std::unexpected(line.error());
  } else if (!*line) {
    outcome = std::unexpected(std::string("broker connection closed"));
  } else if (!text::is_valid_utf8(**line)) {
    outcome = std::unexpected(std::string("stream did not contain valid UTF-8"));
  } else if (auto request = json::from_json<WorkspaceBrokerRequest>(text::trim_white_space(**line));
             !request) {
    outcome = std::unexpected(request.error());
  } else {
    outcome = co_await handle_broker_request(std::move(*request), state, socket);
  }
  if (!outcome) {
    if (line && *line) {
      broker_log()->warn("[zazava detached][broker] request refused error={}", outcome.error());
    } else if (!line) {
      broker_log()->warn("[zazava detached][broker] request unreadable error={}", line.error());
    }
    (void)co_await write_json_record_line(socket,
                                          WorkspaceBrokerResponse::failure(outcome.error()));
  }
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  socket.close(ignored);
}

asio::awaitable<std::string> accept_connections(tcp::acceptor& acceptor,
                                                WorkspaceBrokerState& state) {
  while (true) {
    tcp::socket socket(asio::make_strand(acceptor.get_executor()));
    boost::system::error_code ec;
    co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
    // A client that gave up before its connection was taken is no reason
    // to end every session.
    if (ec == asio::error::connection_aborted) continue;
    if (ec) co_return ec.message();
    state.touch_broker_activity();
    auto executor = socket.get_executor();
    asio::co_spawn(executor, serve_broker_connection(std::move(socket), state), asio::detached);
  }
}

// The idle rule, on a thread of its own: the broker ends once its session
// table has stayed empty, and no connection has arrived, for the idle
// time-out. A hosted session keeps it running however long nobody calls.
void watch_broker_idle(WorkspaceBrokerState& state) {
  while (true) {
    std::this_thread::sleep_for(state.options.poll_interval);
    if (state.session_count.load() > 0) {
      state.touch_broker_activity();
      continue;
    }
    const std::uint64_t now = now_ms(), last = state.last_activity.load();
    const std::uint64_t idle = now > last ? now - last : 0;
    if (idle < static_cast<std::uint64_t>(state.options.idle_timeout.count())) continue;
    broker_log()->info("[zazava lifecycle] workspace session broker idle exit pid={}", state.pid);
    remove_own_broker_info(state.options.info_path, state.pid, state.options.token);
    end_process();
  }
}

}  // namespace

void remove_own_broker_info(const std::filesystem::path& info_path, std::uint32_t pid,
                            const std::string& token) {
  auto text = read_file(info_path);
  if (!text) return;
  auto info = json::from_json<BrokerInfo>(*text);
  std::error_code ignored;
  if (!info || (info->pid == pid && info->token == token)) {
    std::filesystem::remove(info_path, ignored);
  }
}

std::string run_workspace_session_broker(BrokerOptions options) {
  // Shared with the idle watchdog's thread, which may outlive this call.
  auto io_owner = std::make_shared<asio::io_context>(kRuntimeThreads);
  asio::io_context& io = *io_owner;
  boost::system::error_code ec;
  tcp::acceptor acceptor(io);
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return "Failed to bind workspace session broker: " + ec.message();
  const auto port = acceptor.local_endpoint(ec).port();
  if (ec) return ec.message();

  BrokerInfo info{kBrokerProtocolVersion, port, options.token,
                  static_cast<std::uint32_t>(::getpid()), now_ms()};
  if (auto published = publish_info(options.info_path, info); !published) {
    return published.error();
  }
  const auto parent = options.info_path.parent_path();
  if (parent.empty()) return "workspace session broker info path has no parent";
  auto database = app_state::open_app_state_db(parent / app_state::kAppStateFileName);
  if (!database) return "Failed to initialize broker telemetry database: " + database.error();

  auto blocking = std::make_shared<asio::thread_pool>(kBlockingThreads);
  auto telemetry = std::make_shared<BrokerTelemetryStore>(std::move(*database), *blocking);
  auto state_owner = std::make_shared<WorkspaceBrokerState>(io.get_executor(), options, telemetry);
  WorkspaceBrokerState& state = *state_owner;
  state.pid = info.pid;
  state.exit_after_shutdown = [info_path = options.info_path] {
    std::thread([info_path] {
      std::this_thread::sleep_for(kBrokerShutdownExitDelay);
      std::error_code ignored;
      std::filesystem::remove(info_path, ignored);
      broker_log()->info("[zazava lifecycle] workspace session broker shut down");
      end_process();
    }).detach();
  };
  broker_log()->info("[zazava lifecycle] workspace session broker listening pid={} port={}",
                     info.pid, port);

  try {
    std::thread([state_owner, io_owner, blocking] { watch_broker_idle(*state_owner); }).detach();
  } catch (const std::system_error&) {
    std::fprintf(stderr, "failed to spawn thread\n");
    std::abort();
  }

  std::string failure;
  asio::co_spawn(io, accept_connections(acceptor, state),
                 [&](std::exception_ptr error, std::string text) {
                   failure = error ? std::string("broker accept loop failed") : std::move(text);
                   io.stop();
                 });
  std::vector<std::thread> runners;
  for (int i = 1; i < kRuntimeThreads; ++i)
    runners.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& runner : runners)
    runner.join();
  return failure;
}

}  // namespace zazava::agent
