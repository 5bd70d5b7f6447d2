#include "common/net/pooled_http_client.h"

#include "common/net/curl_transfer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zazava::net {

namespace asio = boost::asio;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// The longest the loop sleeps when curl has nothing due earlier; a command
// wakes it at once.
constexpr int kLoopPollMs = 1000;

HttpClientError aborted_error(std::string message) {
  HttpClientError error;
  error.kind = HttpClientError::Kind::aborted;
  error.message = std::move(message);
  return error;
}

}  // namespace

namespace detail {

// What a transfer hands its reader: the head, body pieces, then the end.
struct TransferEvent {
  enum class Type { head, chunk, finished };
  Type type = Type::finished;
  std::string chunk;
  // head: status and headers; finished: the whole response, or the error.
  HttpClientResponse response;
  std::optional<HttpClientError> error;

  HttpClientResult outcome() && {
    if (error) return std::unexpected(std::move(*error));
    return std::move(response);
  }
};

using EventChannel =
    asio::experimental::concurrent_channel<void(boost::system::error_code, TransferEvent)>;

// The thread that drives every transfer of one client through one multi
// handle. Everything that touches curl or a transfer's loop-side state runs
// on it, handed over as commands; once it has stopped, commands run at once
// on the caller's thread (under the loop's lock), with no transfer running.
class CurlMultiLoop : public std::enable_shared_from_this<CurlMultiLoop> {
 public:
  explicit CurlMultiLoop(const PooledHttpClientOptions& options)
      : max_idle_age_seconds_(static_cast<long>(options.max_idle_age.count())) {
    ensure_curl_initialised();
    multi_ = curl_multi_init();
    if (!multi_) return;
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, options.max_connections_per_host);
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, options.max_total_connections);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, options.max_idle_connections);
  }
  ~CurlMultiLoop() {
    if (multi_) curl_multi_cleanup(multi_);
  }

  void start() {
    if (!multi_) {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      return;
    }
    thread_ = std::thread([this] { run(); });
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (stop_requested_) return;
      stop_requested_ = true;
      if (multi_ && !stopped_) curl_multi_wakeup(multi_);
    }
    if (thread_.joinable()) thread_.join();
  }

  // Runs `command` on the loop's thread, or here once the loop has stopped.
  void post(std::function<void()> command) {
    std::unique_lock lock(mutex_);
    if (!stopped_) {
      commands_.push_back(std::move(command));
      curl_multi_wakeup(multi_);
      return;
    }
    command();
  }

  // The executor of every transfer's channel. Its context is never run: a
  // reader resumes on its own executor. It belongs to the loop, which each
  // transfer keeps alive, so that a channel never outlives its service (a
  // reader's own context may be gone before the loop drops the transfer).
  asio::any_io_executor channel_executor() { return channel_context_.get_executor(); }

  // Loop side.
  bool running() const noexcept { return running_; }
  bool add(const std::shared_ptr<PooledTransfer>& transfer, CURL* easy) {
    if (!running_) return false;
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, max_idle_age_seconds_);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return false;
    active_.emplace(easy, transfer);
    return true;
  }
  void remove(CURL* easy) {
    if (active_.erase(easy) > 0) curl_multi_remove_handle(multi_, easy);
  }

 private:
  void run();
  void run_commands(std::vector<std::function<void()>>& commands) {
    for (auto& command : commands)
      command();
    commands.clear();
  }

  asio::io_context channel_context_;
  const long max_idle_age_seconds_;
  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::function<void()>> commands_;                        // under mutex_
  bool stop_requested_ = false;                                        // under mutex_
  bool stopped_ = false;                                               // under mutex_
  bool running_ = true;                                                // loop side
  std::unordered_map<CURL*, std::shared_ptr<PooledTransfer>> active_;  // loop side
};

class PooledTransfer final : public CurlTransfer,
                             public std::enable_shared_from_this<PooledTransfer> {
 public:
  PooledTransfer(std::shared_ptr<CurlMultiLoop> loop, std::size_t capacity, bool streamed)
      : loop_(std::move(loop)),
        channel_(loop_->channel_executor(), capacity),
        streamed_(streamed) {}

  EventChannel& channel() noexcept { return channel_; }

  // Reader side.
  void start() {
    loop_->post([self = shared_from_this()] { self->begin(); });
  }
  void cancel() {
    loop_->post(
        [self = shared_from_this()] { self->end_with(aborted_error("request cancelled")); });
  }
  // After every event taken: when the transfer waits for room, let it go on.
  void reader_took_event() {
    if (waiting_for_room_.exchange(false)) {
      loop_->post([self = shared_from_this()] { self->resume(); });
    }
  }

  // Loop side.
  void end_with(HttpClientError error) {
    if (!active_) return;  // already over; its end is queued for the reader
    active_ = false;
    loop_->remove(handle());
    deliver(TransferEvent{TransferEvent::Type::finished, {}, {}, std::move(error)});
  }

  void done(CURLcode code) {
    active_ = false;
    auto result = finish(code);
    TransferEvent event{TransferEvent::Type::finished, {}, {}, {}};
    if (!result) {
      event.error = std::move(result.error());
    } else if (streamed_) {
      if (!head_sent_) send_head();
    } else {
      event.response = std::move(*result);
    }
    deliver(std::move(event));
  }

 private:
  void begin() {
    if (!loop_->add(shared_from_this(), handle())) {
      deliver(TransferEvent{TransferEvent::Type::finished,
                            {},
                            {},
                            aborted_error("the HTTP client has been shut down")});
      return;
    }
    active_ = true;
  }

  void resume() {
    while (!backlog_.empty()) {
      if (!offer(backlog_.front())) return;
      backlog_.pop_front();
    }
    if (paused_ && active_) {
      paused_ = false;
      curl_easy_pause(handle(), CURLPAUSE_CONT);
    }
  }

  // Hands one event to the reader's queue; false when it is full. The flag is
  // raised before the second try, so that a reader who makes room in between
  // either lets that try succeed or sees the flag and sends a resume.
  bool offer(TransferEvent& event) {
    if (channel_.try_send(boost::system::error_code{}, std::move(event))) return true;
    waiting_for_room_.store(true);
    return channel_.try_send(boost::system::error_code{}, std::move(event));
  }

  // Head and end events never get lost: what does not fit waits in the
  // backlog (at most these two) until the reader makes room.
  void deliver(TransferEvent event) {
    if (backlog_.empty() && offer(event)) return;
    backlog_.push_back(std::move(event));
  }

  void send_head() {
    head_sent_ = true;
    HttpClientResponse head;
    head.status = response().status;
    head.headers = response().headers;
    if (char* url = nullptr;
        curl_easy_getinfo(handle(), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
      head.effective_url = url;
    }
    deliver(TransferEvent{TransferEvent::Type::head, {}, std::move(head), {}});
  }

  void on_head() override {
    if (streamed_) send_head();
  }

  BodyVerdict accept_body(std::string_view bytes) override {
    if (!streamed_) {
      response().body.append(bytes);
      return BodyVerdict::accepted;
    }
    if (!channel_.is_open()) return BodyVerdict::stop;
    TransferEvent event{TransferEvent::Type::chunk, std::string(bytes), {}, {}};
    if (backlog_.empty() && offer(event)) return BodyVerdict::accepted;
    waiting_for_room_.store(true);  // a backlog to send first also needs the reader
    paused_ = true;
    return BodyVerdict::pause;
  }

  std::shared_ptr<CurlMultiLoop> loop_;
  EventChannel channel_;
  const bool streamed_;
  std::atomic<bool> waiting_for_room_{false};
  // Loop side.
  std::deque<TransferEvent> backlog_;
  bool active_ = false;
  bool paused_ = false;
  bool head_sent_ = false;
};

void CurlMultiLoop::run() {
  std::vector<std::function<void()>> commands;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      commands.swap(commands_);
      if (stop_requested_) break;
    }
    run_commands(commands);
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      auto found = active_.find(easy);
      if (found == active_.end()) continue;
      auto transfer = std::move(found->second);
      active_.erase(found);
      curl_multi_remove_handle(multi_, easy);
      transfer->done(code);
    }
    curl_multi_poll(multi_, nullptr, 0, kLoopPollMs, nullptr);
  }

  // Stopping: no new transfer starts; the commands that came in still run
  // (a reader's resume may free an end event), then whatever runs is ended.
  std::lock_guard lock(mutex_);
  running_ = false;
  run_commands(commands);
  run_commands(commands_);
  auto active = std::move(active_);
  active_.clear();
  for (auto& [easy, transfer] : active) {
    curl_multi_remove_handle(multi_, easy);
    transfer->end_with(aborted_error("the HTTP client has been shut down"));
  }
  stopped_ = true;
}

}  // namespace detail

// --- HttpBodyStream ----------------------------------------------------------

HttpBodyStream::HttpBodyStream(std::shared_ptr<detail::PooledTransfer> transfer,
                               HttpClientResponse head)
    : transfer_(std::move(transfer)), head_(std::move(head)) {}

HttpBodyStream::HttpBodyStream(HttpBodyStream&& other) noexcept
    : transfer_(std::move(other.transfer_)), head_(std::move(other.head_)), ended_(other.ended_) {}

HttpBodyStream& HttpBodyStream::operator=(HttpBodyStream&& other) noexcept {
  if (this != &other) {
    cancel();
    transfer_ = std::move(other.transfer_);
    head_ = std::move(other.head_);
    ended_ = other.ended_;
  }
  return *this;
}

HttpBodyStream::~HttpBodyStream() {
  cancel();
}

void HttpBodyStream::cancel() {
  if (transfer_ && !ended_) transfer_->cancel();
  ended_ = true;
}

asio::awaitable<std::expected<std::optional<std::string>, HttpClientError>>
HttpBodyStream::next_chunk() {
  if (!transfer_) co_return std::unexpected(aborted_error("the body stream is empty"));
  auto [ec, event] = co_await transfer_->channel().async_receive(kTuple);
  if (ec) co_return std::unexpected(aborted_error("the wait for the body was cancelled"));
  transfer_->reader_took_event();
  if (event.type == detail::TransferEvent::Type::chunk) co_return std::move(event.chunk);
  ended_ = true;
  // The end stays in the channel's place for later calls.
  transfer_->channel().try_send(boost::system::error_code{}, event);
  if (event.error) co_return std::unexpected(*event.error);
  co_return std::nullopt;
}

asio::awaitable<std::expected<std::string, HttpClientError>> HttpBodyStream::read_to_end() {
  std::string body;
  for (;;) {
    auto piece = co_await next_chunk();
    if (!piece) co_return std::unexpected(std::move(piece.error()));
    if (!*piece) co_return body;
    body += **piece;
  }
}

// --- PooledHttpClient --------------------------------------------------------

PooledHttpClient::PooledHttpClient(PooledHttpClientOptions options)
    : loop_(std::make_shared<detail::CurlMultiLoop>(options)) {
  loop_->start();
}

PooledHttpClient::~PooledHttpClient() {
  loop_->stop();
}

namespace {

// Starts `request` and waits for its first event: the outcome of a whole
// exchange, or the head of a streamed one.
asio::awaitable<std::pair<std::shared_ptr<detail::PooledTransfer>, HttpClientResult>>
start_transfer(std::shared_ptr<detail::CurlMultiLoop> loop, HttpClientRequest request,
               std::size_t capacity, bool streamed) {
  using Started = std::pair<std::shared_ptr<detail::PooledTransfer>, HttpClientResult>;
  if (request.on_body) {
    HttpClientError error;
    error.kind = HttpClientError::Kind::setup;
    error.message = "the pooled client reads bodies piece by piece through open_stream";
    co_return Started{nullptr, std::unexpected(std::move(error))};
  }
  auto transfer = std::make_shared<detail::PooledTransfer>(std::move(loop), capacity, streamed);
  if (auto prepared = transfer->prepare(std::move(request)); !prepared) {
    co_return Started{nullptr, std::unexpected(std::move(prepared.error()))};
  }
  transfer->start();
  auto [ec, event] = co_await transfer->channel().async_receive(kTuple);
  if (ec) {
    transfer->cancel();
    co_return Started{nullptr, std::unexpected(aborted_error("request cancelled"))};
  }
  transfer->reader_took_event();
  co_return Started{std::move(transfer), std::move(event).outcome()};
}

}  // namespace

asio::awaitable<HttpClientResult> PooledHttpClient::request(HttpClientRequest request) {
  auto started = co_await start_transfer(loop_, std::move(request), 1, /*streamed=*/false);
  co_return std::move(started.second);
}

asio::awaitable<std::expected<HttpBodyStream, HttpClientError>> PooledHttpClient::open_stream(
    HttpClientRequest request, std::size_t queued_chunks) {
  auto [transfer, head] = co_await start_transfer(
      loop_, std::move(request), std::max<std::size_t>(queued_chunks, 1), /*streamed=*/true);
  if (!head) co_return std::unexpected(std::move(head.error()));
  co_return HttpBodyStream(std::move(transfer), std::move(*head));
}

}  // namespace zazava::net
