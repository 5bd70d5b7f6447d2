#pragma once

#include "common/net/http_types.h"
#include "common/net/router.h"

#include <functional>
#include <string>
#include <vector>

namespace zazava::net {

class Application;

// The rest of the chain as a middleware sees it: calling it runs the inner
// layers and, last, the router.
class Next {
 public:
  Next(const Application& app, std::size_t index) : app_(&app), index_(index) {}
  boost::asio::awaitable<Outcome> operator()(RequestContext& ctx) const;

 private:
  const Application* app_;
  std::size_t index_;
};

using Middleware = std::function<boost::asio::awaitable<Outcome>(RequestContext&, const Next&)>;

// A router wrapped in request layers. Layers are listed from the outermost
// (first to see a request, last to see its response) to the innermost; the
// request reaches the router after the innermost one.
class Application {
 public:
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Adds a layer inside those already added.
  Application& wrap_inner(std::string name, Middleware layer);
  Router& router() noexcept { return router_; }

  boost::asio::awaitable<Outcome> handle(RequestContext& ctx) const;

  // Names of the layers, outermost first (for start-up logs and tests).
  std::vector<std::string> layer_names() const;

 private:
  friend class Next;
  struct Layer {
    std::string name;
    Middleware run;
  };
  std::vector<Layer> layers_;
  Router router_;
};

}  // namespace zazava::net
