#include "common/net/application.h"

namespace zazava::net {

boost::asio::awaitable<Outcome> Next::operator()(RequestContext& ctx) const {
  if (index_ >= app_->layers_.size()) co_return co_await app_->router_.dispatch(ctx);
  const Next inner(*app_, index_ + 1);
  co_return co_await app_->layers_[index_].run(ctx, inner);
}

Application& Application::wrap_inner(std::string name, Middleware layer) {
  layers_.push_back({std::move(name), std::move(layer)});
  return *this;
}

boost::asio::awaitable<Outcome> Application::handle(RequestContext& ctx) const {
  const Next first(*this, 0);
  co_return co_await first(ctx);
}

std::vector<std::string> Application::layer_names() const {
  std::vector<std::string> names;
  for (const auto& layer : layers_)
    names.push_back(layer.name);
  return names;
}

}  // namespace zazava::net
