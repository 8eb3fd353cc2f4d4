#pragma once
// The network address helpers: on this platform the network is always IPv4,
// so a server address is handed back unchanged.
#include <string>

namespace net_address {

bool IsIpv6Net();
// The address adapted to the device's network (unchanged while IsIpv6Net is
// false).
std::string GetIpv6ByIpv4(const std::string& address);

}  // namespace net_address
