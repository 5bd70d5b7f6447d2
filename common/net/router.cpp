#include "common/net/router.h"

#include "common/net/request_context.h"

namespace zazava::net {

Scope& Scope::route(http::verb method, std::string_view path, Handler handler) {
  entries_.emplace_back(RouteEntry{method, PathPattern(path), std::move(handler)});
  return *this;
}

Scope& Scope::scope(std::string_view prefix) {
  auto nested = std::make_unique<Scope>(prefix);
  Scope& result = *nested;
  entries_.emplace_back(std::move(nested));
  return result;
}

const Handler* Scope::find(http::verb method, std::string_view path, PathParams& params) const {
  for (const auto& entry : entries_) {
    if (const auto* route = std::get_if<RouteEntry>(&entry)) {
      if (route->method == method && route->path.match_exact(path, params)) {
        return &route->handler;
      }
      continue;
    }
    const auto& nested = *std::get<std::unique_ptr<Scope>>(entry);
    const std::size_t params_before = params.size();
    const auto taken = nested.prefix().match_prefix(path, params);
    if (!taken) continue;
    const Handler* handler = nested.find(method, path.substr(*taken), params);
    if (handler == nullptr) params.resize(params_before);
    return handler;  // a matching scope never hands the request back
  }
  return nullptr;
}

boost::asio::awaitable<Outcome> Router::dispatch(RequestContext& ctx) const {
  PathParams params;
  const Handler* handler = root_.find(ctx.method(), ctx.path(), params);
  if (handler == nullptr) co_return make_response(http::status::not_found);
  ctx.set_path_params(std::move(params));
  co_return co_await (*handler)(ctx);
}

}  // namespace zazava::net
