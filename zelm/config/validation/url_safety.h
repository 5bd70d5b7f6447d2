#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::config {

// Resolves a host name for a port into all of its addresses; an error text
// when there are none.
using HostResolver =
    std::function<std::expected<std::vector<boost::asio::ip::address>, std::string>(
        const std::string& host, std::uint16_t port)>;

// The operating system's blocking resolver.
HostResolver system_host_resolver();

// Loopback, private, link-local, shared, documentation, reserved and IPv6
// unique-local addresses, and IPv4-mapped forms of the private IPv4 ranges.
bool is_private_or_reserved_ip(const boost::asio::ip::address& address);

// Refuses upstream addresses that would make the gateway call itself, the
// local network or a metadata service. `context` opens each message
// ("Provider x base URL"). Host names are resolved, and refused when they do
// not resolve or when any address they resolve to is private.
std::expected<void, std::string> check_url_ssrf(
    std::string_view url, std::string_view context,
    const HostResolver& resolver = system_host_resolver());

}  // namespace zelm::config
