#include "desktop/agent/session/async_primitives.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace zazava::agent {
namespace {

std::vector<int> drain(BroadcastChannel<int>::Receiver& receiver) {
  std::vector<int> values;
  while (auto value = receiver.try_receive())
    values.push_back(*value);
  return values;
}

TEST(BroadcastChannel, EveryReceiverSeesEverythingSentAfterItSubscribed) {
  asio::io_context io;
  BroadcastChannel<int> channel(4);
  channel.send(0);  // nobody listens: dropped
  auto first = channel.subscribe(io.get_executor());
  channel.send(1);
  auto second = channel.subscribe(io.get_executor());
  channel.send(2);
  channel.send(3);
  EXPECT_EQ(drain(first), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(drain(second), (std::vector<int>{2, 3}));
  for (int n = 4; n < 10; ++n)
    channel.send(n);
  // A receiver that falls behind loses the oldest values, and learns it.
  EXPECT_EQ(drain(first), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(first.lagged(), 2u);
}

TEST(BroadcastChannel, AWaitingReceiverWakesForEachValueAndEndsAtClose) {
  asio::io_context io;
  BroadcastChannel<int> channel(8);
  auto receiver = channel.subscribe(io.get_executor());
  auto received = asio::co_spawn(
      io,
      [&]() -> asio::awaitable<std::vector<int>> {
        std::vector<int> values;
        while (auto value = co_await receiver.receive())
          values.push_back(*value);
        co_return values;
      },
      asio::use_future);
  for (int n = 0; n < 3; ++n) {
    channel.send(n);
    io.poll();
  }
  channel.close();
  io.run();
  EXPECT_EQ(received.get(), (std::vector<int>{0, 1, 2}));
}

TEST(BroadcastChannel, AReceiverIsClosedOnlyOnceItTookEveryValue) {
  asio::io_context io;
  BroadcastChannel<int> channel(4);
  auto receiver = channel.subscribe(io.get_executor());
  channel.send(1);
  channel.close();
  EXPECT_FALSE(receiver.closed());
  EXPECT_EQ(drain(receiver), (std::vector<int>{1}));
  EXPECT_TRUE(receiver.closed());
}

}  // namespace
}  // namespace zazava::agent
