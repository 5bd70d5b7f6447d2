#include "desktop/zelm_client/sidecar_http.h"

#include <fmt/format.h>
#include <boost/beast/http/status.hpp>

#include "common/process/listener_owner.h"

namespace zazava::zelm_client {
namespace {

void add_bearer(net::HttpClientRequest& request, std::string_view token) {
  request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token));
  if (request.body) request.headers.emplace_back("Content-Type", "application/json");
  // The sidecar answers itself; nothing it says is followed elsewhere.
  request.follow_redirects = false;
}

}  // namespace

std::string_view without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/')
    url.remove_suffix(1);
  return url;
}

std::string status_with_reason(unsigned status) {
  const auto reason =
      boost::beast::http::obsolete_reason(boost::beast::http::int_to_status(status));
  if (reason == "<unknown-status>") return fmt::format("{} <unknown status code>", status);
  return fmt::format("{} {}", status, std::string_view(reason.data(), reason.size()));
}

bool is_success(unsigned status) {
  return status >= 200 && status <= 299;
}

std::optional<std::string> sidecar_listener_problem(const ZelmSidecarEndpoint& endpoint) {
  switch (process::loopback_listener_of(endpoint.pid, endpoint.port)) {
    case process::LoopbackListener::owned:
      return std::nullopt;
    case process::LoopbackListener::none:
      return fmt::format("nothing is listening on 127.0.0.1:{}", endpoint.port);
    case process::LoopbackListener::foreign:
      break;
  }
  return fmt::format(
      "127.0.0.1:{} is held by another process, not the Zelm sidecar (pid {}); the admin token "
      "was not sent",
      endpoint.port, endpoint.pid);
}

boost::asio::awaitable<std::expected<net::HttpClientResponse, SidecarCallError>> send_admin_request(
    const ZelmHost& host, const ZelmSidecarEndpoint& endpoint, net::HttpClientRequest request) {
  if (auto problem = sidecar_listener_problem(endpoint)) {
    co_return std::unexpected(SidecarCallError{true, std::move(*problem)});
  }
  add_bearer(request, endpoint.admin_token);
  auto answer = co_await net::async_http_request(std::move(request), host.blocking);
  if (!answer)
    co_return std::unexpected(SidecarCallError{false, std::move(answer.error().message)});
  co_return std::move(*answer);
}

boost::asio::awaitable<std::expected<net::HttpClientResponse, std::string>> send_bearer_request(
    const ZelmHost& host, std::string_view token, net::HttpClientRequest request) {
  add_bearer(request, token);
  auto answer = co_await net::async_http_request(std::move(request), host.blocking);
  if (!answer) co_return std::unexpected(std::move(answer.error().message));
  co_return std::move(*answer);
}

}  // namespace zazava::zelm_client
