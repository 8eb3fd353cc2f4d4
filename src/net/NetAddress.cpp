#include "src/net/NetAddress.h"

namespace net_address {

bool IsIpv6Net() { return false; }

// IsIpv6Net is false here, so there is no network to map an address to.
std::string GetIpv6ByIpv4(const std::string& address) { return address; }

}  // namespace net_address
