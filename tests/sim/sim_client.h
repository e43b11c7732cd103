#pragma once
// The utility's side of the wire, as tests need it: a termios pty client and a UDP client.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Requests the tests send as they are, worked out by hand.
inline const Bytes kReadAll{0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2};
inline const Bytes kRunCommand1{0xF1, 0xDC, 0x02, 0x24, 0x81, 0x03, 0xF2};

// Frames and envelopes close with the sum of bytes 1 .. n-3, AND 0x7F, then the end byte.
inline Bytes Close(Bytes body, std::uint8_t end) {
  unsigned sum = 0;
  for (std::size_t i = 1; i < body.size(); ++i) sum += body[i];
  body.push_back(static_cast<std::uint8_t>(sum & 0x7F));
  body.push_back(end);
  return body;
}
inline Bytes Frame(Bytes head) { return Close(std::move(head), 0xF2); }
inline Bytes Envelope(Bytes head) { return Close(std::move(head), 0xF4); }

inline Bytes BlockWrite(std::uint16_t address, const Bytes& data) {
  Bytes f{0xF1, 0xDC, 0x02, 0x14, static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(data.size() & 0xFF),
          static_cast<std::uint8_t>(data.size() >> 8)};
  f.insert(f.end(), data.begin(), data.end());
  return Frame(f);
}

// DMA request (0x1A) or, with type 0x5A, the controller's DMA reply.
inline Bytes Dma(const Bytes& frame, std::uint8_t type = 0x1A) {
  Bytes m{0xF3, type, static_cast<std::uint8_t>(frame.size() & 0xFF),
          static_cast<std::uint8_t>(frame.size() >> 8)};
  m.insert(m.end(), frame.begin(), frame.end());
  return Envelope(m);
}

// Opens the slave as a serial program would: raw 9600 8-N-1, stale input flushed.
class PtyClient {
 public:
  explicit PtyClient(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd_, TCSANOW, &tio);
    tcflush(fd_, TCIOFLUSH);
  }
  ~PtyClient() {
    if (fd_ >= 0) close(fd_);
  }
  PtyClient(const PtyClient&) = delete;
  PtyClient& operator=(const PtyClient&) = delete;

  bool ok() const { return fd_ >= 0; }

  bool Write(const Bytes& b) { return write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size()); }

  // Reads until n bytes have come or the deadline passes.
  Bytes Read(std::size_t n, milliseconds deadline = milliseconds(3000)) {
    Bytes out;
    const auto until = Clock::now() + deadline;
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      std::uint8_t buf[1024];
      const ssize_t got = read(fd_, buf, std::min(sizeof buf, n - out.size()));
      if (got > 0) out.insert(out.end(), buf, buf + got);
    }
    return out;
  }

  // Every byte that arrives within the window (to prove that nothing comes).
  Bytes ReadFor(milliseconds window) { return Read(SIZE_MAX, window); }

 private:
  int fd_ = -1;
};

struct Datagram {
  Bytes bytes;
  std::string from_host;
  std::uint16_t from_port;
};

class UdpClient {
 public:
  explicit UdpClient(std::uint16_t server_port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    server_.sin_family = AF_INET;
    server_.sin_port = htons(server_port);
    inet_pton(AF_INET, "127.0.0.1", &server_.sin_addr);
  }
  ~UdpClient() { close(fd_); }
  UdpClient(const UdpClient&) = delete;
  UdpClient& operator=(const UdpClient&) = delete;

  void Send(const Bytes& b) {
    sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
  }

  std::optional<Datagram> Receive(milliseconds deadline = milliseconds(2000)) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(deadline.count())) <= 0) return std::nullopt;
    std::uint8_t buf[65536];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
    return Datagram{Bytes(buf, buf + n), host, ntohs(from.sin_port)};
  }

  Bytes Exchange(const Bytes& request) {
    Send(request);
    auto d = Receive();
    return d ? d->bytes : Bytes{};
  }

 private:
  int fd_ = -1;
  sockaddr_in server_{};
};

}  // namespace simtest
