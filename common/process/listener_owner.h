#pragma once

// Which process answers on a loopback port. Before a secret is sent to a
// child's port, the sender checks that the listener there is the child's own
// socket: a process that took the port first (the child then fails to bind
// it) must never receive what was meant for the child.
//
// Linux: the listening sockets come from /proc/net/tcp and tcp6 (state
// LISTEN), their owners from the socket links in /proc/PID/fd.

#include <sys/types.h>

#include <cstdint>

namespace zazava::process {

enum class LoopbackListener {
  none,     // nothing listens there (connections would be refused)
  owned,    // every listener that takes 127.0.0.1:PORT belongs to the process
  foreign,  // at least one such listener belongs to someone else
};

// The listeners counted are those a connection to 127.0.0.1:PORT can reach:
// 127.0.0.1 and 0.0.0.0 over IPv4, :: and the IPv4-mapped forms of both over
// IPv6.
LoopbackListener loopback_listener_of(pid_t pid, std::uint16_t port);

}  // namespace zazava::process
