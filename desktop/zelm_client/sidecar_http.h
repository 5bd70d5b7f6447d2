#pragma once

// HTTP plumbing of the desktop-to-sidecar calls: URLs, status texts, and the
// one guarded way to send the admin token.
//
// Before the admin token (or anything sent under it) leaves the process,
// send_admin_request checks that the listener on the sidecar's port belongs
// to the sidecar process the supervisor started. A process that took the
// port first (the sidecar then fails to bind it and exits) never receives
// the token, the target tokens or a supplier's credentials.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "common/net/http_client.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

// A running sidecar as the callers reach it.
struct ZelmSidecarEndpoint {
  // "http://127.0.0.1:<port>", no trailing "/".
  std::string base_url;
  std::string admin_token;
  // The process the supervisor started and the port it was told to use.
  pid_t pid = -1;
  std::uint16_t port = 0;

  bool operator==(const ZelmSidecarEndpoint&) const = default;
};

// The text with every trailing "/" removed.
std::string_view without_trailing_slashes(std::string_view url);

// "401 Unauthorized"; a code without a standard phrase reads
// "<code> <unknown status code>".
std::string status_with_reason(unsigned status);

bool is_success(unsigned status);

// Why a guarded request was not sent, or the client's failure.
struct SidecarCallError {
  // The request never left: the port is not the sidecar's.
  bool not_sent = false;
  std::string text;
};

// Sends `request` with "Authorization: Bearer <admin token>" (and
// application/json when it has a body) after the listener check, on the
// host's blocking executor.
boost::asio::awaitable<std::expected<net::HttpClientResponse, SidecarCallError>> send_admin_request(
    const ZelmHost& host, const ZelmSidecarEndpoint& endpoint, net::HttpClientRequest request);

// The same request without the listener check and with `token` as bearer:
// the calls of the agent's own road (a target's Responses route).
boost::asio::awaitable<std::expected<net::HttpClientResponse, std::string>> send_bearer_request(
    const ZelmHost& host, std::string_view token, net::HttpClientRequest request);

// Why the sidecar's port is not safe to talk to; none when it is.
std::optional<std::string> sidecar_listener_problem(const ZelmSidecarEndpoint& endpoint);

}  // namespace zazava::zelm_client
