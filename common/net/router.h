#pragma once

#include "common/net/http_types.h"
#include "common/net/path_pattern.h"

#include <boost/beast/http/verb.hpp>

#include <memory>
#include <string_view>
#include <variant>
#include <vector>

namespace zazava::net {

// Routes grouped in scopes. Entries are tried in the order in which they were
// added; the first whose path matches and whose method guard accepts the
// request is taken. A scope that matches takes the request for good: if nothing
// inside it fits, the answer is 404 with an empty body, never a later entry.
// There is no 405: a path with no route for the method is "no match".
class Scope {
 public:
  explicit Scope(std::string_view prefix) : prefix_(prefix) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // A route at `path` below this scope; "" stands for the scope's own path.
  Scope& route(http::verb method, std::string_view path, Handler handler);
  // A nested scope; returns it so that routes can be added to it.
  Scope& scope(std::string_view prefix);

  const PathPattern& prefix() const noexcept { return prefix_; }

  // Dispatches a path relative to this scope. Returns the handler, with the
  // parameters added, or nullptr for "no match inside".
  const Handler* find(http::verb method, std::string_view path, PathParams& params) const;

 private:
  struct RouteEntry {
    http::verb method;
    PathPattern path;
    Handler handler;
  };
  using Entry = std::variant<RouteEntry, std::unique_ptr<Scope>>;

  PathPattern prefix_;
  std::vector<Entry> entries_;
};

// The root of the route table: a scope with an empty prefix whose failure to
// match gives 404.
class Router {
 public:
  Router() : root_("") {}

  Scope& route(http::verb method, std::string_view path, Handler handler) {
    return root_.route(method, path, std::move(handler));
  }
  Scope& scope(std::string_view prefix) { return root_.scope(prefix); }

  // Fills the path parameters of `ctx` and runs the matching handler, or
  // answers 404 with an empty body.
  boost::asio::awaitable<Outcome> dispatch(RequestContext& ctx) const;

 private:
  Scope root_;
};

}  // namespace zazava::net
