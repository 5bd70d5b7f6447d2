#include "zelm/server/routes/zazava/target_responses.h"

#include "common/log/log.h"
#include "common/net/extractors.h"
#include "common/text/unicode_text.h"
#include "zelm/core/errors/error_response.h"
#include "zelm/server/routes/zazava/access_checks.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/adapter/request_conversion.h"
#include "zelm/server/routes/zazava/adapter/response_mapping.h"
#include "zelm/server/routes/zazava/redaction.h"
#include "zelm/server/routes/zazava/stream_task.h"
#include "zelm/server/routes/zazava/target_checks.h"
#include "zelm/server/routes/zazava/upstream_error.h"

#include <fmt/format.h>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/parse.hpp>

#include <functional>

namespace zelm::target_route {

namespace asio = boost::asio;
namespace net = ::zazava::net;
namespace http = boost::beast::http;
using namespace asio::experimental::awaitable_operators;

namespace {

auto route_log() {
  return ::zazava::log::logger("varrow::server::routes::zazava");
}

// Client error texts may quote URLs and headers: masked like every text
// that reaches the log or the caller.
std::string redact_client_error(const net::HttpClientError& error) {
  return redact_secrets(error.message);
}

// Opens the upstream call; the head has arrived when it succeeds.
asio::awaitable<std::expected<net::HttpBodyStream, GatewayError>> send_upstream(
    net::PooledHttpClient& client, const ZazavaTarget& target, const boost::json::object& body,
    bool streamed, std::chrono::milliseconds headers_timeout) {
  if (trim(target.wire_api) != "chat/completions") {
    co_return std::unexpected(GatewayError::NotImplemented{
        fmt::format("Zazava target wireApi `{}` is not implemented", target.wire_api)});
  }
  const auto credential = upstream_credential(target);
  if (target.requires_dadeze_auth && !credential) {
    co_return std::unexpected(GatewayError::Auth{"Zazava target upstream bearer token is missing"});
  }
  net::HttpClientRequest request;
  request.method = "POST";
  request.url = chat_completions_url(target.base_url);
  request.headers.emplace_back("Content-Type", "application/json");
  if (credential) request.headers.emplace_back("Authorization", "Bearer " + *credential);
  request.body = sorted_json(body);
  request.follow_redirects = false;
  request.max_body_bytes = kUpstreamBodyLimit;
  if (streamed) {
    request.total_timeout = std::chrono::milliseconds(0);
    request.connect_timeout = kStreamConnectTimeout;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(headers_timeout);
    auto raced =
        co_await (client.open_stream(std::move(request)) || timer.async_wait(asio::use_awaitable));
    if (raced.index() == 1) {
      co_return std::unexpected(GatewayError::Timeout{fmt::format(
          "{} upstream stream did not receive response headers after {}s", target.provider_type,
          std::chrono::duration_cast<std::chrono::seconds>(headers_timeout).count())});
    }
    auto opened = std::move(std::get<0>(raced));
    if (!opened)
      co_return std::unexpected(GatewayError::HttpClient{{redact_client_error(opened.error())}});
    co_return std::move(*opened);
  }
  request.total_timeout = kPlainCallTimeout;
  auto opened = co_await client.open_stream(std::move(request));
  if (!opened)
    co_return std::unexpected(GatewayError::HttpClient{{redact_client_error(opened.error())}});
  co_return std::move(*opened);
}

// Closes a request's log entry when the handler ends without having closed
// it: the handler's connection was cut while it waited (the agent left, or
// the server stopped) and the cancelled wait ended it. A no-op after a
// completion, since only the first one counts.
class AbandonedEntryCloser {
 public:
  explicit AbandonedEntryCloser(std::function<void()> close) : close_(std::move(close)) {}
  ~AbandonedEntryCloser() {
    if (close_) close_();
  }
  AbandonedEntryCloser(const AbandonedEntryCloser&) = delete;
  AbandonedEntryCloser& operator=(const AbandonedEntryCloser&) = delete;
  // The entry is someone else's to close from now on.
  void release() { close_ = nullptr; }

 private:
  std::function<void()> close_;
};

}  // namespace

// A streamed answer holds its upstream connection from start to end, so the
// connections to one supplier are not capped: every agent call gets one at
// once (they are bounded by the agent connections the server takes). Idle
// ones are kept for reuse, at most 100 for at most 90 seconds.
net::PooledHttpClientOptions upstream_client_options() {
  return {.max_connections_per_host = 0,
          .max_total_connections = 0,
          .max_idle_connections = 100,
          .max_idle_age = std::chrono::seconds(90)};
}

net::Handler make_target_responses_handler(TargetRouteServices services) {
  auto shared = std::make_shared<TargetRouteServices>(std::move(services));
  return [shared](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto& services = *shared;
    auto& state = *services.state;
    const std::string target_id(ctx.path_param("target_id").value_or(""));

    // The caller is checked before any of the body is taken in.
    auto target = check_target_token(state, ctx, target_id);
    if (!target) co_return std::move(target.error());
    // The text is read once, straight into the request record. Only a
    // refused text is parsed again as a plain value, to tell text that is
    // not JSON at all (answered as every JSON route answers it) from a
    // request that is JSON but not a valid one.
    auto payload = co_await net::json_payload(ctx, kTargetResponsesBodyLimit);
    if (!payload) co_return std::unexpected(std::move(payload.error()));
    auto request = parse_target_responses_request(*payload);
    if (!request) {
      if (auto value = net::parse_json_payload(*payload); !value) {
        co_return std::unexpected(std::move(value.error()));
      }
      co_return answer(adapter_error_response(request.error()));
    }
    ctx.release_body();  // the record holds all that is needed from here on

    const bool streamed = request->streaming();
    const auto requested = std::string(trim(request->model));
    std::string routed = requested;
    if (routed.empty() && target->model) routed = std::string(trim(*target->model));
    const auto handle = state.request_logs.begin(
        RequestLogFields{target->target_id, target->supplier_id, target->provider_type, requested,
                         routed, streamed});
    route_log()->info("Zazava Responses API request target={} model={}", target->target_id,
                      request->model);
    const auto complete = [&](std::uint16_t status, std::optional<std::string_view> error) {
      // The agent left while the supplier was asked: the server has cancelled
      // the upstream call, and nobody reads this answer.
      if (ctx.client_gone()) {
        status = kClientClosedStatus;
        error = kClientGoneBeforeAnswer;
      }
      complete_request_log(services.state, handle, status, error);
    };
    AbandonedEntryCloser abandoned([&] { complete(kClientClosedStatus, kRuntimeStoppedError); });

    const auto replay =
        state.reasoning_cache.lookup(target->target_id, collect_replay_call_ids(*request));
    auto converted = responses_request_to_chat_request(*request, *target, replay);
    if (!converted) {
      complete(converted.error().status, converted.error().message);
      co_return answer(adapter_error_response(converted.error()));
    }

    auto upstream = co_await send_upstream(*services.client, *target, converted->body, streamed,
                                           services.stream_headers_timeout);
    if (!upstream) {
      const auto text = to_string(upstream.error());
      route_log()->error("Zazava Responses API error: {}", text);
      complete(502, text);
      co_return answer(gateway_error_to_dadeze_error(upstream.error()));
    }

    const auto status = upstream->status();
    const bool success = status >= 200 && status <= 299;
    if (streamed && success) {
      StreamJob job{"resp_" + new_uuid_hex(),
                    converted->model,
                    target->target_id,
                    handle,
                    std::move(converted->tool_names),
                    services.state,
                    services.blocking,
                    services.stream_idle_timeout_secs ? services.stream_idle_timeout_secs() : 0};
      abandoned.release();  // the stream task closes the entry
      co_return co_await sse_response_headers(std::move(job), std::move(*upstream));
    }

    // A refusal, or a whole answer: the body is read in one piece.
    state.request_logs.mark_first_response(handle);
    auto text = co_await upstream->read_to_end();
    if (!text) {
      const GatewayError error = GatewayError::HttpClient{{redact_client_error(text.error())}};
      complete(502, to_string(error));
      co_return answer(gateway_error_to_dadeze_error(error));
    }
    // The body is read as UTF-8 text: ill-formed bytes become U+FFFD.
    if (!::zazava::text::is_valid_utf8(*text)) *text = ::zazava::text::to_valid_utf8(*text);
    if (!success) {
      const auto error =
          map_upstream_error(target->provider_type, static_cast<std::uint16_t>(status), *text);
      complete(static_cast<std::uint16_t>(status), to_string(error));
      co_return answer(gateway_error_to_dadeze_error(error));
    }
    boost::system::error_code ec;
    const auto completion = boost::json::parse(*text, ec);
    if (ec) {
      complete(502,
               fmt::format("failed to parse upstream chat completion response: {}", ec.message()));
      co_return answer(gateway_error_to_dadeze_error(GatewayError::Serialization{fmt::format(
          "failed to parse Zazava upstream chat completion response: {}", ec.message())}));
    }
    auto mapped = chat_completion_to_response(completion, *request, *converted);
    remember_reasoning(services.state, services.blocking, target->target_id, mapped.replay_pairs);
    complete(200, std::nullopt);
    co_return net::make_json_response(http::status::ok, sorted_json(mapped.response));
  };
}

}  // namespace zelm::target_route
