#include "common/net/request_context.h"

#include <boost/beast/http/field.hpp>

namespace zazava::net {

boost::asio::awaitable<std::expected<std::string, BodyReadError>> FixedBody::read(
    std::uint64_t limit) {
  if (body_.size() > limit) {
    co_return std::unexpected(BodyReadError{BodyReadError::Kind::kExceeded, 0, limit, {}});
  }
  co_return std::move(body_);
}

RequestContext::RequestContext(http::request_header<> head,
                               std::optional<boost::asio::ip::address> peer, BodySource* body)
    : head_(std::move(head)), peer_(std::move(peer)), body_source_(body) {
  std::string_view target = head_.target();
  const auto question = target.find('?');
  path_ = std::string(target.substr(0, question));
  if (question != std::string_view::npos) query_ = std::string(target.substr(question + 1));
  if (path_.empty()) path_ = "/";
}

std::optional<std::string_view> RequestContext::header(std::string_view name) const {
  const auto it = head_.find(name);
  if (it == head_.end()) return std::nullopt;
  return it->value();
}

std::optional<std::string_view> RequestContext::header(http::field name) const {
  const auto it = head_.find(name);
  if (it == head_.end()) return std::nullopt;
  return it->value();
}

std::optional<std::string_view> RequestContext::path_param(std::string_view name) const {
  for (const auto& [key, value] : params_) {
    if (key == name) return std::string_view(value);
  }
  return std::nullopt;
}

boost::asio::awaitable<std::expected<std::string_view, BodyReadError>> RequestContext::body(
    std::uint64_t limit) {
  if (body_state_ == BodyState::kUnread) {
    if (body_source_ == nullptr) {
      body_state_ = BodyState::kRead;
    } else {
      auto result = co_await body_source_->read(limit);
      if (result) {
        body_text_ = std::move(*result);
        body_state_ = BodyState::kRead;
      } else {
        body_error_ = std::move(result.error());
        body_state_ = BodyState::kFailed;
      }
    }
  }
  if (body_state_ == BodyState::kReleased) {
    co_return std::unexpected(
        BodyReadError{BodyReadError::Kind::kIo, 0, limit, "the body was released"});
  }
  if (body_state_ == BodyState::kFailed) co_return std::unexpected(body_error_);
  co_return std::string_view(body_text_);
}

void RequestContext::release_body() {
  if (body_state_ != BodyState::kRead) return;
  body_state_ = BodyState::kReleased;
  std::string().swap(body_text_);
}

}  // namespace zazava::net
