/*
 * Serves UDP clients from one background thread. Open binds the main socket and starts the thread,
 * which calls the tick and datagram hooks and sends what they return to the sender of the latest
 * non-empty datagram. Close signals the wake pipe, joins the thread and only then closes the
 * sockets, so the peer address and the extra sockets made on demand need no lock.
 */
#include "sim/udp_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace sim {
namespace {

constexpr int kTickMs = 50;

int BoundSocket(const sockaddr_in& addr) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) throw std::system_error(errno, std::generic_category(), "socket");
  if (bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // close() may overwrite errno, so the bind error is saved first.
    const int e = errno;
    close(s);
    throw std::system_error(e, std::generic_category(), "bind");
  }
  return s;
}

}  // namespace

UdpTransport::UdpTransport(Hooks hooks) : hooks_(std::move(hooks)) {}

UdpTransport::~UdpTransport() { Close(); }

std::uint16_t UdpTransport::Open(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    throw std::invalid_argument("cannot resolve " + host);
  }
  local_ = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  local_.sin_port = htons(port);

  sock_ = BoundSocket(local_);
  socklen_t len = sizeof local_;
  // With port 0 the kernel picks the port, so the real one is read back before the thread starts
  // and uses local_.
  getsockname(sock_, reinterpret_cast<sockaddr*>(&local_), &len);
  // A byte left by an earlier Close would make Run exit at once.
  wake_.Drain();
  thread_ = std::thread([this] { Run(); });
  return ntohs(local_.sin_port);
}

void UdpTransport::Close() {
  if (thread_.joinable()) {
    wake_.Signal();
    thread_.join();
  }
  for (int* s : {&sock_, &foreign_address_sock_, &foreign_port_sock_}) {
    if (*s >= 0) close(*s);
    *s = -1;
  }
  have_peer_ = false;
}

void UdpTransport::Run() {
  Clock::time_point last_tick{};
  std::uint8_t buf[65536];
  const auto period = [this] {
    return hooks_.tick_period ? hooks_.tick_period() : Clock::duration(std::chrono::milliseconds(kTickMs));
  };
  while (!wake_.Signalled()) {
    if (Clock::now() >= last_tick + period()) {
      const auto outs = hooks_.on_tick(Clock::now());
      if (have_peer_) {
        for (const auto& out : outs) Send(out);
      }
      last_tick = Clock::now();
    }
    // Rounding up keeps poll from spinning on a zero timeout: 0.4 ms left becomes 1 ms, not 0. An
    // overdue tick is clamped to 0, since a negative timeout would block indefinitely.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(last_tick + period() - Clock::now());
    pollfd fds[2] = {{sock_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(std::max<long long>(wait.count(), 0))) <= 0) continue;
    if (fds[1].revents) break;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(sock_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) continue;
    peer_ = from;
    have_peer_ = true;
    for (const auto& out : hooks_.on_datagram(buf, static_cast<std::size_t>(n), Clock::now())) {
      Send(out);
    }
  }
}

// Opens the socket for this kind on first use and keeps it until Close. Port 0 gives it a port of
// its own; a failed bind returns -1, and the next call tries again.
int UdpTransport::ForeignSocket(ForeignSender kind) {
  int& s = kind == ForeignSender::kAddress ? foreign_address_sock_ : foreign_port_sock_;
  if (s >= 0) return s;
  sockaddr_in addr = local_;
  addr.sin_port = 0;
  if (kind == ForeignSender::kAddress) inet_pton(AF_INET, "127.0.0.2", &addr.sin_addr);
  try {
    s = BoundSocket(addr);
  } catch (const std::system_error&) {
    s = -1;
  }
  return s;
}

void UdpTransport::Send(const Outgoing& out) {
  if (out.writes.empty()) return;
  // The delay blocks the serving thread, so datagrams arriving meanwhile wait in the socket
  // buffer. A wake signal ends the sleep and drops this reply, so Close need not wait it out.
  if (out.delay.count() > 0 && !wake_.SleepUntil(Clock::now() + out.delay)) return;
  const auto* to = reinterpret_cast<const sockaddr*>(&peer_);
  if (out.foreign_kind != ForeignSender::kOff && !out.foreign.empty()) {
    const int fs = ForeignSocket(out.foreign_kind);
    if (fs >= 0) sendto(fs, out.foreign.data(), out.foreign.size(), 0, to, sizeof peer_);
  }
  int from = sock_;
  if (out.from_other_port) {
    const int other = ForeignSocket(ForeignSender::kPort);
    if (other >= 0) from = other;
  }
  for (const auto& d : out.writes) sendto(from, d.data(), d.size(), 0, to, sizeof peer_);
}

}  // namespace sim
