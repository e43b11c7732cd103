/*
 * Turns typed networks, or those of the machine's own interfaces, into the address list a scan
 * works through. ParseScanNetwork and LocalNetworks both yield a base with its host bits cleared,
 * and ScanAddresses expands such networks through HostAddresses and merges them. Addresses are in
 * host byte order throughout, so masks, offsets and sorting work as plain arithmetic.
 */
#include "network/scan_targets.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "platform/interface_networks.h"

namespace network {
namespace {

std::optional<std::uint32_t> ParseDotted(const std::string& text) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return std::nullopt;
  return ntohl(parsed.s_addr);
}

std::optional<int> ParsePrefix(const std::string& text) {
  int bits = -1;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), bits);
  // Requiring the whole text to be used refuses "24x", and an empty text fails in from_chars.
  if (problem != std::errc() || end != text.data() + text.size() || bits < 0 || bits > 32) return std::nullopt;
  return bits;
}

std::uint32_t PrefixMask(int prefix) {
  // Shifting a 32-bit value by 32 is undefined, so prefix 0 is handled apart. Prefix 24 shifts by
  // 8 and gives 0xFFFFFF00.
  return prefix == 0 ? 0u : ~std::uint32_t{0} << (32 - prefix);
}

}  // namespace

std::optional<Ipv4Network> ParseScanNetwork(const std::string& text, std::string& error) {
  const auto slash = text.find('/');
  const std::string address_text = text.substr(0, slash);
  const auto address = ParseDotted(address_text);
  if (!address) {
    error = text + ": not an IPv4 address or network (A.B.C.D or A.B.C.D/BITS)";
    return std::nullopt;
  }
  int prefix = 32;
  if (slash != std::string::npos) {
    const auto bits = ParsePrefix(text.substr(slash + 1));
    if (!bits) {
      error = text + ": the network's bits must be a number 0..32";
      return std::nullopt;
    }
    prefix = *bits;
  }
  return Ipv4Network{*address & PrefixMask(prefix), prefix};
}

std::vector<std::uint32_t> HostAddresses(const Ipv4Network& network) {
  const std::uint64_t size = network.Size();
  // A /31 or /32 has no network or broadcast address to leave out.
  const std::uint64_t first = size >= 4 ? 1 : 0;
  // A size of 256 gives offsets 1 to 254, a size of 2 gives 0 and 1, and a size of 1 gives just 0.
  const std::uint64_t last = size >= 4 ? size - 2 : size - 1;
  std::vector<std::uint32_t> addresses;
  addresses.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::uint64_t k = first; k <= last; ++k) addresses.push_back(network.base + static_cast<std::uint32_t>(k));
  return addresses;
}

std::optional<std::vector<std::uint32_t>> ScanAddresses(const std::vector<Ipv4Network>& networks,
                                                        std::uint64_t limit, std::string& error) {
  std::vector<std::uint32_t> all;
  for (const Ipv4Network& network : networks) {
    // The limit applies to each network by itself and is checked before expansion, so an oversized
    // one never has its list built.
    if (network.Size() > limit) {
      error = NetworkText(network) + " has " + std::to_string(network.Size()) + " addresses, more than " +
              std::to_string(limit) + ": name a smaller network or raise --max";
      return std::nullopt;
    }
    const auto hosts = HostAddresses(network);
    all.insert(all.end(), hosts.begin(), hosts.end());
  }
  // The scan looks senders up by binary search and compares the number found with the list's
  // length, so the list must be ascending and free of duplicates. Overlapping networks would
  // otherwise repeat addresses.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

std::string Ipv4Text(std::uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::vector<Ipv4Network> LocalNetworks() {
  std::vector<Ipv4Network> networks;
  for (const platform::InterfaceNetwork& local : platform::LocalIpv4Networks()) {
    // The same guard against a shift by 32 as in PrefixMask.
    const std::uint32_t mask = local.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - local.prefix);
    networks.push_back({local.address & mask, local.prefix});
  }
  return networks;
}

std::string NetworkText(const Ipv4Network& network) {
  return Ipv4Text(network.base) + '/' + std::to_string(network.prefix);
}

}  // namespace network
