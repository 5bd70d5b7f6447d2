#include "common/net/http_client.h"

#include "common/net/curl_transfer.h"

#include <algorithm>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>

namespace zazava::net {

namespace asio = boost::asio;

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// The body goes to the request's consumer, or into the response.
class BlockingTransfer final : public detail::CurlTransfer {
 public:
  explicit BlockingTransfer(const std::atomic<bool>* cancel) : cancel_(cancel) {}

 private:
  BodyVerdict accept_body(std::string_view bytes) override {
    if (request().on_body)
      return request().on_body(bytes) ? BodyVerdict::accepted : BodyVerdict::stop;
    response().body.append(bytes);
    return BodyVerdict::accepted;
  }
  bool cancelled() const override { return cancel_ && cancel_->load(); }

  const std::atomic<bool>* cancel_;
};

}  // namespace

std::optional<std::string_view> HttpClientResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_ascii_case(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

HttpClientResult perform_http_request(const HttpClientRequest& request,
                                      const std::atomic<bool>* cancel) {
  BlockingTransfer transfer(cancel);
  if (auto prepared = transfer.prepare(request); !prepared) {
    return std::unexpected(std::move(prepared.error()));
  }
  return transfer.finish(curl_easy_perform(transfer.handle()));
}

namespace {

struct InitiateBlockingRequest {
  template <class Handler>
  void operator()(Handler handler, asio::any_io_executor blocking,
                  HttpClientRequest request) const {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      slot.assign([cancel](asio::cancellation_type type) {
        if (type != asio::cancellation_type::none) cancel->store(true);
      });
    }
    auto home = asio::get_associated_executor(handler);
    auto work = asio::make_work_guard(home);
    asio::post(blocking, [handler = std::move(handler), request = std::move(request), cancel,
                          work = std::move(work)]() mutable {
      auto result = perform_http_request(request, cancel.get());
      auto home = work.get_executor();
      asio::dispatch(home, [handler = std::move(handler), result = std::move(result),
                            work = std::move(work)]() mutable {
        asio::get_associated_cancellation_slot(handler).clear();
        std::move(handler)(std::move(result));
      });
    });
  }
};

}  // namespace

asio::awaitable<HttpClientResult> async_http_request(HttpClientRequest request,
                                                     asio::any_io_executor blocking) {
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(HttpClientResult)>(
      InitiateBlockingRequest{}, asio::use_awaitable, std::move(blocking), std::move(request));
}

}  // namespace zazava::net
