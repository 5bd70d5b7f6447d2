#include "zelm/server/routes/zazava/stream_task.h"

#include "common/log/log.h"
#include "common/net/extractors.h"
#include "common/net/sse_parser.h"
#include "zelm/server/routes/zazava/adapter/stream_translator.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zelm::target_route {

namespace asio = boost::asio;
namespace net = ::zazava::net;
using namespace asio::experimental::awaitable_operators;

namespace {

auto adapter_log() {
  return ::zazava::log::logger("varrow::server::routes::zazava::adapter");
}

std::string headers_summary(const net::HttpBodyStream& upstream) {
  std::string out;
  for (const auto* name : {"content-encoding", "transfer-encoding", "connection", "server"}) {
    if (!out.empty()) out += ", ";
    const auto value = upstream.header(name);
    out +=
        fmt::format("{}={}", name,
                    value && net::is_visible_ascii(*value) ? *value : std::string_view("(absent)"));
  }
  return out;
}

// Once the agent's answer is complete, what the supplier still sends (a
// usage chunk, "[DONE]", the end of the body) is read and dropped for a
// short while, so that the connection goes back to the pool instead of
// being closed; a body that does not end by then is cut off.
constexpr std::chrono::seconds kUpstreamDrainTime{2};
constexpr std::size_t kUpstreamDrainBytes = 1024 * 1024;

asio::awaitable<void> read_to_end(net::HttpBodyStream& upstream) {
  std::size_t read = 0;
  while (read <= kUpstreamDrainBytes) {
    auto chunk = co_await upstream.next_chunk();
    if (!chunk || !*chunk) co_return;
    read += (*chunk)->size();
  }
}

asio::awaitable<void> drain_upstream(net::HttpBodyStream& upstream) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(kUpstreamDrainTime);
  co_await (read_to_end(upstream) || timer.async_wait(asio::use_awaitable));
}

// Sends the translator's queued frames in order; false when the agent has
// gone (the rest is not sent).
asio::awaitable<bool> send_frames(ResponsesStreamTranslator& translator, net::EventWriter& writer) {
  for (auto& frame : translator.take_frames()) {
    if (!co_await writer.send(std::move(frame))) {
      adapter_log()->error("failed to send Zazava SSE event: {}", "channel closed");
      co_return false;
    }
  }
  co_return true;
}

asio::awaitable<void> stream_chat_as_responses(StreamJob job, net::HttpBodyStream upstream,
                                               net::EventWriter writer) {
  auto state = job.state;
  const auto blocking = job.blocking;
  const auto handle = job.request_log;
  ResponsesStreamTranslator translator(
      job.response_id, job.model, std::move(job.tool_names),
      StreamHooks{[&](std::uint16_t status, std::optional<std::string> error) {
                    complete_request_log(state, handle, status, error);
                  },
                  [&, target_id = job.target_id](ReplayPairs pairs) {
                    remember_reasoning(state, blocking, target_id, pairs);
                  }});
  const auto client_gone = [&](std::string_view why) {
    complete_request_log(state, handle, kClientClosedStatus, why);
  };

  translator.start();
  if (!co_await send_frames(translator, writer)) {
    client_gone("client disconnected before stream start");
    co_return;
  }
  const auto headers = headers_summary(upstream);
  net::SseParser parser(net::kSupplierStreamOptions);
  asio::steady_timer timer(co_await asio::this_coro::executor);
  bool gone = false;
  bool upstream_ended = false;  // timed out, failed, at its end or given up
  std::vector<net::SseEvent> events;

  while (!translator.finished() && !gone) {
    // The supplier may stay silent for long: the agent leaving or the server
    // stopping must not wait for its next piece.
    if (job.idle_timeout_secs > 0) {
      timer.expires_after(std::chrono::seconds(job.idle_timeout_secs));
    } else {
      timer.expires_at(asio::steady_timer::time_point::max());
    }
    auto raced = co_await (upstream.next_chunk() || timer.async_wait(asio::use_awaitable) ||
                           writer.interrupted());
    if (raced.index() == 1) {
      const auto text = fmt::format("upstream stream idle timeout after {}s; headers: {}",
                                    job.idle_timeout_secs, headers);
      adapter_log()->warn("Zazava {}", text);
      translator.fail(text);
      upstream_ended = true;
      break;
    }
    if (raced.index() == 2) {
      if (std::get<2>(raced) == net::StreamInterruption::kClientGone) {
        gone = true;
        break;
      }
      translator.fail(std::string(kRuntimeStoppedError), kRuntimeStoppedStatus);
      upstream_ended = true;
      break;
    }
    auto chunk = std::move(std::get<0>(raced));
    if (!chunk) {
      translator.fail(fmt::format("upstream stream read error: {}; headers: {}",
                                  chunk.error().message, headers));
      upstream_ended = true;
      break;
    }
    if (!*chunk) {
      translator.body_ended();
      upstream_ended = true;
      break;
    }
    state->request_logs.mark_first_response(handle);
    events.clear();
    const auto dropped_before = parser.dropped_events();
    // Oversized events are dropped, so reading never fails.
    (void)parser.feed(**chunk, events);
    for (auto dropped = parser.dropped_events() - dropped_before; dropped > 0; --dropped) {
      adapter_log()->warn("Zazava SSE buffer exceeded {} bytes; clearing partial event",
                          net::kSupplierStreamOptions.max_line_bytes);
    }
    for (const auto& event : events) {
      translator.handle_event_text(event.data);
      if (!co_await send_frames(translator, writer)) {
        gone = true;
        break;
      }
      if (translator.finished()) break;
    }
  }
  if (!gone && !co_await send_frames(translator, writer)) gone = true;
  if (gone) {
    client_gone("client disconnected while streaming");
    upstream.cancel();
  }
  co_await writer.send(std::string(kDoneMarker));
  co_await writer.close();
  if (!gone && !upstream_ended) co_await drain_upstream(upstream);
}

}  // namespace

void remember_reasoning(const std::shared_ptr<ZazavaRouteState>& state,
                        const asio::any_io_executor& blocking, std::string_view target_id,
                        const ReplayPairs& pairs) {
  // Stored at once, so that the agent's next call finds it; the file is
  // written off the request's thread.
  if (!state->reasoning_cache.store(target_id, pairs)) return;
  asio::post(blocking, [state] { state->reasoning_cache.persist(); });
}

void complete_request_log(const std::shared_ptr<ZazavaRouteState>& state,
                          const RequestLogHandle& handle, std::uint16_t status,
                          std::optional<std::string_view> error) {
  state->request_logs.complete(handle, status, error);
}

asio::awaitable<net::Response> sse_response_headers(StreamJob job, net::HttpBodyStream upstream) {
  const auto executor = co_await asio::this_coro::executor;
  auto [writer, stream] = net::make_event_stream(executor, kStreamEventChannelCapacity);
  asio::co_spawn(executor,
                 stream_chat_as_responses(std::move(job), std::move(upstream), std::move(writer)),
                 asio::detached);
  auto response = net::make_event_stream_response(std::move(stream));
  auto& message = response.message;
  message.set("content-type", "text/event-stream");
  message.set("cache-control", "no-cache");
  message.set("connection", "keep-alive");
  message.set("x-accel-buffering", "no");
  co_return response;
}

}  // namespace zelm::target_route
