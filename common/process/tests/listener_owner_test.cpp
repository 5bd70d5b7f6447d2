#include "common/process/listener_owner.h"

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>

#include <gtest/gtest.h>

namespace zazava::process {
namespace {

namespace ip = boost::asio::ip;

TEST(LoopbackListener, OwnerOfTheListenerThatTakesTheLoopbackPort) {
  boost::asio::io_context io;
  std::uint16_t port = 0;
  {
    ip::tcp::acceptor acceptor(io, {ip::make_address("127.0.0.1"), 0});
    port = acceptor.local_endpoint().port();
    EXPECT_EQ(loopback_listener_of(::getpid(), port), LoopbackListener::owned);
    // The same socket seen from another process's side is someone else's.
    EXPECT_EQ(loopback_listener_of(::getppid(), port), LoopbackListener::foreign);
  }
  EXPECT_EQ(loopback_listener_of(::getpid(), port), LoopbackListener::none);
}

TEST(LoopbackListener, WildcardListenersCountAndOtherAddressesDoNot) {
  boost::asio::io_context io;
  ip::tcp::acceptor any_v4(io, {ip::make_address("0.0.0.0"), 0});
  EXPECT_EQ(loopback_listener_of(::getppid(), any_v4.local_endpoint().port()),
            LoopbackListener::foreign);

  boost::system::error_code ec;
  ip::tcp::acceptor dual(io);
  dual.open(ip::tcp::v6(), ec);
  if (ec) GTEST_SKIP() << "no IPv6 here";
  dual.set_option(boost::asio::ip::v6_only(false), ec);
  dual.bind({ip::address_v6::any(), 0}, ec);
  if (ec) GTEST_SKIP() << "no IPv6 here";
  dual.listen();
  EXPECT_EQ(loopback_listener_of(::getpid(), dual.local_endpoint().port()),
            LoopbackListener::owned);

  ip::tcp::acceptor v6_loopback(io);
  v6_loopback.open(ip::tcp::v6(), ec);
  v6_loopback.bind({ip::address_v6::loopback(), 0}, ec);
  if (ec) return;
  v6_loopback.listen();
  // ::1 takes no IPv4 connections.
  EXPECT_EQ(loopback_listener_of(::getpid(), v6_loopback.local_endpoint().port()),
            LoopbackListener::none);
}

}  // namespace
}  // namespace zazava::process
