#include "desktop/platform/cdp_connection.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "common/log/log.h"

namespace zazava::platform {

namespace json = boost::json;

namespace {
constexpr std::string_view kLogTarget = "zazava_lib::platform::cdp";
}  // namespace

std::shared_ptr<CdpConnection> CdpConnection::create(asio::any_io_executor executor,
                                                     asio::posix::stream_descriptor to_browser,
                                                     asio::posix::stream_descriptor from_browser) {
  return std::shared_ptr<CdpConnection>(
      new CdpConnection(std::move(executor), std::move(to_browser), std::move(from_browser)));
}

CdpConnection::CdpConnection(asio::any_io_executor executor,
                             asio::posix::stream_descriptor to_browser,
                             asio::posix::stream_descriptor from_browser)
    : executor_(std::move(executor)),
      to_browser_(std::move(to_browser)),
      from_browser_(std::move(from_browser)) {}

CdpConnection::~CdpConnection() = default;

void CdpConnection::start(EventHandler on_event, ClosedHandler on_closed) {
  on_event_ = std::move(on_event);
  on_closed_ = std::move(on_closed);
  asio::co_spawn(executor_, read_loop(), asio::detached);
}

asio::awaitable<CdpResult> CdpConnection::call(std::string method, json::object params,
                                               std::string session_id,
                                               std::chrono::milliseconds timeout) {
  auto self = shared_from_this();
  if (!open_) co_return std::unexpected(close_reason_);
  const std::int64_t id = next_id_++;
  json::object message;
  message["id"] = id;
  message["method"] = method;
  message["params"] = std::move(params);
  if (!session_id.empty()) message["sessionId"] = session_id;
  std::string text = json::serialize(message);
  text.push_back('\0');
  auto pending = std::make_shared<Pending>(executor_);
  pending->method = method;
  pending_.emplace(id, pending);
  outgoing_.push_back(std::move(text));
  if (!writing_) {
    writing_ = true;
    asio::co_spawn(executor_, write_loop(), asio::detached);
  }
  pending->wake.expires_after(timeout);
  boost::system::error_code ec;
  co_await pending->wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  pending_.erase(id);
  if (pending->result) co_return std::move(*pending->result);
  co_return std::unexpected(fmt::format("{}: timed out", method));
}

asio::awaitable<void> CdpConnection::write_loop() {
  auto self = shared_from_this();
  while (open_ && !outgoing_.empty()) {
    boost::system::error_code ec;
    co_await asio::async_write(to_browser_, asio::buffer(outgoing_.front()),
                               asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      close(fmt::format("browser connection closed: write failed: {}", ec.message()));
      break;
    }
    outgoing_.pop_front();
  }
  writing_ = false;
}

asio::awaitable<void> CdpConnection::read_loop() {
  auto self = shared_from_this();
  std::string buffer;
  std::size_t scanned = 0;
  std::vector<char> chunk(1 << 16);
  while (open_) {
    boost::system::error_code ec;
    std::size_t n = co_await from_browser_.async_read_some(
        asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      close(ec == asio::error::eof ? "browser connection closed"
                                   : "browser connection closed: " + ec.message());
      break;
    }
    buffer.append(chunk.data(), n);
    std::size_t start = 0;
    while (true) {
      auto nul = buffer.find('\0', scanned);
      if (nul == std::string::npos) break;
      handle_message(std::string_view(buffer).substr(start, nul - start));
      start = nul + 1;
      scanned = start;
    }
    buffer.erase(0, start);
    scanned = buffer.size();
    if (buffer.size() > kMaxCdpMessageBytes) {
      close("browser connection closed: message too large");
      break;
    }
  }
}

void CdpConnection::handle_message(std::string_view text) {
  boost::system::error_code ec;
  json::value value = json::parse(text, ec);
  if (ec || !value.is_object()) {
    log::logger(kLogTarget)->warn("[zazava webview] unreadable devtools message: {}", ec.message());
    return;
  }
  json::object& message = value.as_object();
  if (const json::value* id = message.if_contains("id"); id != nullptr && id->is_int64()) {
    auto it = pending_.find(id->as_int64());
    if (it == pending_.end()) return;  // timed out earlier
    std::shared_ptr<Pending> pending = it->second;
    pending_.erase(it);
    pending->wake.cancel();
    if (const json::value* error = message.if_contains("error"); error && error->is_object()) {
      const json::object& e = error->as_object();
      std::string error_text;
      if (const auto* m = e.if_contains("message"); m && m->is_string()) {
        error_text = std::string(m->as_string());
      }
      std::int64_t code = 0;
      if (const auto* c = e.if_contains("code"); c && c->is_int64()) code = c->as_int64();
      pending->result =
          std::unexpected(fmt::format("{}: {} (code {})", pending->method, error_text, code));
      return;
    }
    json::object result;
    if (json::value* r = message.if_contains("result"); r && r->is_object()) {
      result = std::move(r->as_object());
    }
    pending->result = std::move(result);
    return;
  }
  const json::value* method = message.if_contains("method");
  if (method == nullptr || !method->is_string()) return;
  CdpEvent event;
  event.method = std::string(method->as_string());
  if (json::value* p = message.if_contains("params"); p && p->is_object()) {
    event.params = std::move(p->as_object());
  }
  if (const json::value* s = message.if_contains("sessionId"); s && s->is_string()) {
    event.session_id = std::string(s->as_string());
  }
  if (on_event_) on_event_(event);
}

void CdpConnection::close(const std::string& reason) {
  if (!open_) return;
  open_ = false;
  close_reason_ = reason;
  boost::system::error_code ignored;
  to_browser_.close(ignored);
  from_browser_.close(ignored);
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, p] : pending) {
    p->result = std::unexpected(reason);
    p->wake.cancel();
  }
  auto on_closed = std::move(on_closed_);
  on_closed_ = nullptr;
  on_event_ = nullptr;  // the handlers may hold their owner
  if (on_closed) on_closed(reason);
}

}  // namespace zazava::platform
