/*
 * Walks the list that getifaddrs allocates, copies the usable IPv4 entries into plain values and
 * frees the list before returning.
 */
#include "platform/interface_networks.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <bit>

namespace platform {

std::vector<InterfaceNetwork> LocalIpv4Networks() {
  std::vector<InterfaceNetwork> networks;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return networks;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An entry may come without an address, so this test must precede the look at its family.
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr) continue;
    if (entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
    InterfaceNetwork network;
    network.interface_name = entry->ifa_name;
    network.address = ntohl(address->sin_addr.s_addr);
    network.prefix = std::popcount(ntohl(mask->sin_addr.s_addr));
    networks.push_back(network);
  }
  ::freeifaddrs(list);
  return networks;
}

}  // namespace platform
