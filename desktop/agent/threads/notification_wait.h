#pragma once
// Waiting, up to a deadline, for one particular message among a session's
// notifications, from a subscription taken before the request that causes
// it was sent (so that an early notification is not missed).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/session/async_primitives.h"

namespace zazava::agent {

using NotificationReceiver = BroadcastChannel<boost::json::value>::Receiver;

// The first message that `matches`, or none when the deadline passes or the
// stream ends. A message already waiting is examined before the deadline is.
// `on_lag` hears how many messages this reader lost by falling behind.
boost::asio::awaitable<std::optional<boost::json::value>> wait_for_notification(
    NotificationReceiver& receiver, std::chrono::steady_clock::time_point deadline,
    std::function<bool(const boost::json::value&)> matches,
    std::function<void(std::uint64_t skipped)> on_lag);

}  // namespace zazava::agent
