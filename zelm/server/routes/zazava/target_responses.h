#pragma once

// POST /zazava/{target_id}/v1/responses: the agent's Responses API calls to
// a registered chat-completions target. Checks the caller's target token,
// reads and checks the request, converts it, makes one upstream Chat
// Completions call on the shared pooled client and answers as one response
// object or as a stream of Responses events; keeps the request log and the
// reasoning replay cache.

#include "common/net/http_types.h"
#include "common/net/pooled_http_client.h"
#include "zelm/server/routes/zazava/route_state.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelm::target_route {

// The agent sends whole transcripts on every call, screenshots included, as
// base64 data URLs: a long session passes the framework's 2 MiB default by
// far. The body is read only after the target token has been checked.
inline constexpr std::uint64_t kTargetResponsesBodyLimit = 128ull * 1024 * 1024;
// Whole upstream answers (non-streamed calls and error bodies).
inline constexpr std::size_t kUpstreamBodyLimit = 64 * 1024 * 1024;
inline constexpr std::chrono::seconds kPlainCallTimeout{120};
inline constexpr std::chrono::seconds kStreamConnectTimeout{10};
inline constexpr std::chrono::seconds kStreamHeadersTimeout{45};

struct TargetRouteServices {
  std::shared_ptr<ZazavaRouteState> state;
  std::shared_ptr<::zazava::net::PooledHttpClient> client;
  // Where file writes of the request log and the cache run.
  boost::asio::any_io_executor blocking;
  // The stream idle time-out in seconds from the current configuration (0:
  // none).
  std::function<std::uint64_t()> stream_idle_timeout_secs;
  // How long a streamed call waits for the upstream answer's head.
  std::chrono::milliseconds stream_headers_timeout = kStreamHeadersTimeout;
  // Whatever `blocking` belongs to, kept alive as long as the handler.
  std::shared_ptr<void> owner;
};

// The pooled client's settings for upstream calls.
::zazava::net::PooledHttpClientOptions upstream_client_options();

::zazava::net::Handler make_target_responses_handler(TargetRouteServices services);

}  // namespace zelm::target_route
