#include "common/process/listener_owner.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace zazava::process {
namespace {

constexpr std::string_view kListenState = "0A";

bool reaches_ipv4_loopback(std::string_view address_hex) {
  // /proc prints each 32-bit word in host (little-endian) order.
  static constexpr std::string_view kIpv4[] = {"0100007F", "00000000"};
  static constexpr std::string_view kIpv6[] = {
      "00000000000000000000000000000000",  // ::
      "0000000000000000FFFF00000100007F",  // ::ffff:127.0.0.1
      "0000000000000000FFFF000000000000",  // ::ffff:0.0.0.0
  };
  for (auto candidate : kIpv4) {
    if (address_hex == candidate) return true;
  }
  for (auto candidate : kIpv6) {
    if (address_hex == candidate) return true;
  }
  return false;
}

// Inodes of the listening sockets in one /proc/net table that take
// connections to 127.0.0.1:port.
void collect_listeners(const char* table, std::uint16_t port, std::vector<std::string>& inodes) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // header
  const std::string port_hex = fmt::format("{:04X}", port);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    if (state != kListenState) continue;
    const auto colon = local.find(':');
    if (colon == std::string::npos || local.substr(colon + 1) != port_hex) continue;
    if (!reaches_ipv4_loopback(std::string_view(local).substr(0, colon))) continue;
    inodes.push_back(inode);
  }
}

std::set<std::string> socket_inodes_of(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code ec;
  const auto folder = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code link_error;
    const auto target = std::filesystem::read_symlink(entry.path(), link_error).string();
    constexpr std::string_view kPrefix = "socket:[";
    if (link_error || !target.starts_with(kPrefix) || !target.ends_with(']')) continue;
    inodes.insert(target.substr(kPrefix.size(), target.size() - kPrefix.size() - 1));
  }
  return inodes;
}

}  // namespace

LoopbackListener loopback_listener_of(pid_t pid, std::uint16_t port) {
  std::vector<std::string> listeners;
  collect_listeners("/proc/net/tcp", port, listeners);
  collect_listeners("/proc/net/tcp6", port, listeners);
  if (listeners.empty()) return LoopbackListener::none;
  const auto owned = socket_inodes_of(pid);
  for (const auto& inode : listeners) {
    if (!owned.contains(inode)) return LoopbackListener::foreign;
  }
  return LoopbackListener::owned;
}

}  // namespace zazava::process
