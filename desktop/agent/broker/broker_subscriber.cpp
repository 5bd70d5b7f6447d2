#include "desktop/agent/broker/broker_subscriber.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zazava::agent {

BrokerSubscriber::Push BrokerSubscriber::push(StreamLine line) {
  Push outcome = Push::queued;
  {
    std::lock_guard lock(mutex_);
    if (closed_reason_) return Push::gone;
    if (lines_.size() >= kSubscriberQueueEvents || bytes_ + line->size() > kSubscriberQueueBytes) {
      closed_reason_ = "queue full";
      lines_.clear();
      bytes_ = 0;
      outcome = Push::overflow;
    } else {
      bytes_ += line->size();
      lines_.push_back(std::move(line));
    }
  }
  doorbell_.try_send(boost::system::error_code{});
  return outcome;
}

asio::awaitable<std::vector<StreamLine>> BrokerSubscriber::next_batch(std::size_t max_lines) {
  std::vector<StreamLine> batch;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (closed_reason_) co_return batch;
      while (!lines_.empty() && batch.size() < max_lines) {
        bytes_ -= lines_.front()->size();
        batch.push_back(std::move(lines_.front()));
        lines_.pop_front();
      }
      if (!batch.empty()) co_return batch;
    }
    co_await doorbell_.async_receive(asio::as_tuple(asio::use_awaitable));
  }
}

void BrokerSubscriber::close(std::string reason) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_reason_) closed_reason_ = std::move(reason);
    lines_.clear();
    bytes_ = 0;
  }
  doorbell_.try_send(boost::system::error_code{});
}

std::optional<std::string> BrokerSubscriber::close_reason() const {
  std::lock_guard lock(mutex_);
  return closed_reason_;
}

std::size_t BrokerSubscriber::queued_events() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::size_t BrokerSubscriber::queued_bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace zazava::agent
