/*
 * Binds a datagram socket for a test, makes its real port readable, and lets the test send to a
 * chosen address and receive whole datagrams with a deadline.
 */
#pragma once
// A plain UDP socket on a loopback address, standing in for the far end in tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace network_test {

struct Datagram {
  std::vector<std::uint8_t> bytes;
  sockaddr_in from{};
};

// The port is given in host byte order and stored in network order; ip must be dotted IPv4 text,
// since inet_pton looks up no names.
inline sockaddr_in LoopbackAddress(const char* ip, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, ip, &address.sin_addr);
  return address;
}

class UdpPeer {
 public:
  // Binds ip:0, so the system picks a free port.
  explicit UdpPeer(const char* ip = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(ip, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot bind a loopback test socket");
    }
    // Port 0 was only a request, so the port the system chose has to be read back before port() or
    // address() can give it.
    socklen_t size = sizeof address_;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &size);
  }
  ~UdpPeer() { close(fd_); }
  // A copy would share fd_ and close it a second time.
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  std::uint16_t port() const { return ntohs(address_.sin_port); }
  const sockaddr_in& address() const { return address_; }

  void SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& bytes) const {
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // Gives nothing on a timeout or error, while an empty datagram gives an empty byte vector; 0 ms
  // only checks what is already there.
  std::optional<Datagram> Receive(std::chrono::milliseconds deadline = std::chrono::seconds(5)) const {
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(deadline.count())) != 1) return std::nullopt;
    Datagram datagram;
    datagram.bytes.resize(65536);
    socklen_t size = sizeof datagram.from;
    const ssize_t got = recvfrom(fd_, datagram.bytes.data(), datagram.bytes.size(), 0,
                                 reinterpret_cast<sockaddr*>(&datagram.from), &size);
    if (got < 0) return std::nullopt;
    datagram.bytes.resize(static_cast<std::size_t>(got));
    return datagram;
  }

 private:
  int fd_ = -1;
  sockaddr_in address_{};
};

}  // namespace network_test
