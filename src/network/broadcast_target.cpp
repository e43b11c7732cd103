/*
 * Finds controllers by sending a single connection request to a broadcast address and gathering
 * the replies until a deadline. NumericHost turns the typed text into a number, which
 * IsBroadcastAddress can test against the local networks. FindByBroadcast then does the exchange
 * on a socket of its own, JudgeAnswers sorts the result into none, one or several, and WithHost
 * puts a found address back into the text. Addresses pass between these functions in host byte
 * order and are swapped only at the socket structures.
 */
#include "network/broadcast_target.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "network/envelope.h"
#include "network/scan_targets.h"

namespace network {

bool IsBroadcastAddress(std::uint32_t address, const std::vector<platform::InterfaceNetwork>& networks) {
  if (address == INADDR_BROADCAST) return true;
  for (const platform::InterfaceNetwork& network : networks) {
    // Prefixes 31 and 32 leave no room for a broadcast address, so such networks match nothing
    // here.
    if (network.prefix < 0 || network.prefix > 30) continue;
    const std::uint32_t host_bits = network.prefix == 0 ? ~std::uint32_t{0} : ~std::uint32_t{0} >> network.prefix;
    if (address == (network.address | host_bits)) return true;
  }
  return false;
}

std::optional<std::uint32_t> NumericHost(const std::string& address_text) {
  const auto colon = address_text.rfind(':');
  const std::string host = colon == std::string::npos ? address_text : address_text.substr(0, colon);
  // An embedded NUL would end the C string early, and only the part before it would be resolved.
  if (host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  // The link's resolver takes the forms inet_aton knows: ask it the same way, numbers only.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return address;
}

namespace {

using Clock = std::chrono::steady_clock;

void SendTo(int socket, std::uint32_t address, std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  ::sendto(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Walks through a datagram that may hold several messages, stepping one byte ahead wherever none
// starts. An incomplete message ends the walk, as the next datagram does not continue this one.
// Each sender is entered once, with its first connection answer deciding whether it counts as
// busy.
void TakeDatagram(std::uint32_t sender, std::span<const std::uint8_t> datagram, std::vector<BroadcastAnswer>& answers) {
  while (!datagram.empty()) {
    const ParsedEnvelope message = ParseEnvelope(datagram);
    if (message.status == EnvelopeStatus::kIncomplete) return;
    if (message.status == EnvelopeStatus::kNotAMessage) {
      datagram = datagram.subspan(1);
      continue;
    }
    const bool known = std::any_of(answers.begin(), answers.end(),
                                   [sender](const BroadcastAnswer& answer) { return answer.address == sender; });
    if (message.type == DEF_ORVANE_TCPMSG_CONNECTION && !known)
      answers.push_back({sender, ConnectionNumber(message) >= kFirstRefusedConnection});
    datagram = datagram.subspan(message.used);
  }
}

}  // namespace

// A negative `interrupt_fd` means the wait cannot be cut short. Answers gathered before an
// interruption or a poll error are still returned.
BroadcastFind FindByBroadcast(std::uint32_t broadcast, std::uint16_t port, std::chrono::milliseconds wait,
                              int interrupt_fd) {
  BroadcastFind outcome;
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    outcome.error = errno;
    return outcome;
  }
  const int on = 1;
  if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    outcome.error = errno;
    ::close(socket);
    return outcome;
  }
  SendTo(socket, broadcast, port, BuildConnectionRequest());
  // Fixed once, so neither arriving datagrams nor signals lengthen the wait.
  const auto until = Clock::now() + wait;
  for (;;) {
    // Rounded up: with 0.4 ms left, rounding down would give 0 and end the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd fds[2] = {{socket, POLLIN, 0}, {interrupt_fd, POLLIN, 0}};
    const int ready = ::poll(fds, interrupt_fd >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) {
      outcome.error = errno;
      break;
    }
    // The descriptor is not read here, so it stays readable for its owner.
    if (interrupt_fd >= 0 && (fds[1].revents & POLLIN)) {
      outcome.interrupted = true;
      break;
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    for (;;) {
      std::uint8_t buffer[kLargestDatagram];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) break;  // nothing more for now, or an ICMP error from a silent address
      // Controllers answer from their own port; anything else is a stranger.
      if (from.sin_family != AF_INET || ntohs(from.sin_port) != port) continue;
      TakeDatagram(ntohl(from.sin_addr.s_addr), {buffer, static_cast<std::size_t>(n)}, outcome.answers);
    }
  }
  // Stopped or not, every controller that gave us a slot gets it back.
  for (const BroadcastAnswer& answer : outcome.answers)
    if (!answer.busy) SendTo(socket, answer.address, port, BuildDisconnectNotice());
  ::close(socket);
  // Numeric order makes the result independent of who answered first.
  std::sort(outcome.answers.begin(), outcome.answers.end(),
            [](const BroadcastAnswer& a, const BroadcastAnswer& b) { return a.address < b.address; });
  return outcome;
}

// Busy controllers count too: one free and one busy give kSeveral.
BroadcastVerdict JudgeAnswers(const std::vector<BroadcastAnswer>& answers) {
  if (answers.empty()) return BroadcastVerdict::kNone;
  return answers.size() == 1 ? BroadcastVerdict::kOne : BroadcastVerdict::kSeveral;
}

std::string WithHost(const std::string& address_text, std::uint32_t address) {
  const auto colon = address_text.rfind(':');
  return Ipv4Text(address) + (colon == std::string::npos ? std::string() : address_text.substr(colon));
}

}  // namespace network
