#pragma once

// The task that turns one upstream Chat Completions event stream into the
// agent's Responses event stream.

#include "common/net/event_stream.h"
#include "common/net/pooled_http_client.h"
#include "zelm/server/routes/zazava/adapter/response_mapping.h"
#include "zelm/server/routes/zazava/adapter/tool_conversion.h"
#include "zelm/server/routes/zazava/route_state.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace zelm::target_route {

// Event frames queued between the stream task and the agent's connection.
inline constexpr std::size_t kStreamEventChannelCapacity = 128;

struct StreamJob {
  std::string response_id;
  std::string model;
  std::string target_id;
  RequestLogHandle request_log;
  ToolNameMap tool_names;
  std::shared_ptr<ZazavaRouteState> state;
  boost::asio::any_io_executor blocking;
  std::uint64_t idle_timeout_secs = 0;  // 0: none
};

// Answers 200 with the event-stream headers at once and starts the task on
// the caller's executor; the task owns the upstream body and ends it when
// it ends.
boost::asio::awaitable<::zazava::net::Response> sse_response_headers(
    StreamJob job, ::zazava::net::HttpBodyStream upstream);

// Stores the reasoning texts of an answer's tool calls for replay; the cache
// file is written off the request's thread.
void remember_reasoning(const std::shared_ptr<ZazavaRouteState>& state,
                        const boost::asio::any_io_executor& blocking, std::string_view target_id,
                        const ReplayPairs& pairs);

// Completes the request log entry; the log's own writer puts it in the file.
void complete_request_log(const std::shared_ptr<ZazavaRouteState>& state,
                          const RequestLogHandle& handle, std::uint16_t status,
                          std::optional<std::string_view> error);

}  // namespace zelm::target_route
