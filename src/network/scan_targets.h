#pragma once
// Which addresses a network scan asks: "A.B.C.D/BITS" networks and single hosts, in
// host byte order. Parsing and counting only; nothing is sent here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace network {

struct Ipv4Network {
  std::uint32_t base = 0;  // host byte order, host bits cleared
  int prefix = 32;         // 0..32

  std::uint64_t Size() const { return std::uint64_t{1} << (32 - prefix); }
  bool operator==(const Ipv4Network&) const = default;
};

// The largest network a scan takes unless told otherwise.
inline constexpr std::uint64_t kDefaultScanLimit = 1024;

// "A.B.C.D/BITS" or a dotted address (a /32). None with `error` set for anything else.
std::optional<Ipv4Network> ParseScanNetwork(const std::string& text, std::string& error);

// The addresses of a network that can be hosts: all but the network and broadcast
// addresses of a network of four or more addresses.
std::vector<std::uint32_t> HostAddresses(const Ipv4Network& network);

// Every host address of the networks, each once, ascending. None with `error` set when a
// network is larger than `limit` addresses.
std::optional<std::vector<std::uint32_t>> ScanAddresses(const std::vector<Ipv4Network>& networks,
                                                        std::uint64_t limit, std::string& error);

// The networks of this machine's interfaces that are up, loopback left out.
std::vector<Ipv4Network> LocalNetworks();

std::string Ipv4Text(std::uint32_t address);
std::string NetworkText(const Ipv4Network& network);

}  // namespace network
