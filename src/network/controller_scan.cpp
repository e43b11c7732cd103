#include "network/controller_scan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <span>

#include "network/envelope.h"
#include "protocol/frame.h"
#include "protocol/frame_parser.h"

namespace network {
namespace {

using Clock = std::chrono::steady_clock;

struct Found {
  ScannedController controller;
  Clock::time_point read_deadline{};
  bool finished = false;  // reported, and for a ready one: told that we leave
};

class Scan {
 public:
  Scan(const std::vector<std::uint32_t>& addresses, const ScanOptions& options)
      : addresses_(addresses), options_(options) {}
  ~Scan() {
    if (socket_ >= 0) ::close(socket_);
  }

  ScanOutcome Run();

 private:
  bool Open();
  void SendTo(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  // Waits for datagrams until `until` or the user stops; false when stopped or broken.
  // With `enough`, it ends as soon as that holds after a datagram.
  bool ReceiveUntil(Clock::time_point until, const std::function<bool()>& enough = {});
  void DrainSocket();
  void Take(std::uint32_t address, std::span<const std::uint8_t> datagram);
  void OnConnection(std::uint32_t address, std::uint8_t number);
  void OnDma(Found& found, std::span<const std::uint8_t> frame);
  void Finish(Found& found);
  bool WasAsked(std::uint32_t address) const;
  bool ReadsPending() const;
  Clock::time_point LatestReadDeadline() const;

  const std::vector<std::uint32_t>& addresses_;
  const ScanOptions& options_;
  int socket_ = -1;
  std::size_t asked_ = 0;  // addresses_[0 .. asked_) have been sent their request
  std::map<std::uint32_t, Found> found_;
  ScanOutcome outcome_;
};

bool Scan::Open() {
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket_ < 0) {
    outcome_.error = errno;
    return false;
  }
  // Room for every answer of a large network while requests are still being paced out.
  const int receive_buffer = 1 << 20;
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  return true;
}

void Scan::SendTo(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(options_.port);
  to.sin_addr.s_addr = htonl(address);
  // An address the machine cannot send to (no route, a broadcast address) is simply one
  // that does not answer; a full send queue gets one more try after the replies are read.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::sendto(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to) >= 0)
      return;
    if (errno != EAGAIN && errno != ENOBUFS) return;
    DrainSocket();
  }
}

bool Scan::WasAsked(std::uint32_t address) const {
  const auto end = addresses_.begin() + static_cast<long>(asked_);
  return std::binary_search(addresses_.begin(), end, address);
}

void Scan::DrainSocket() {
  std::uint8_t buffer[kLargestDatagram];
  for (;;) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return;  // EAGAIN: nothing more for now; an ICMP error: that address is silent
    // Only the controller port of an address we asked; anything else is a stranger.
    if (from.sin_family != AF_INET || ntohs(from.sin_port) != options_.port) continue;
    const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
    if (!WasAsked(sender)) continue;
    Take(sender, {buffer, static_cast<std::size_t>(n)});
  }
}

void Scan::Take(std::uint32_t address, std::span<const std::uint8_t> datagram) {
  while (!datagram.empty()) {
    const ParsedEnvelope message = ParseEnvelope(datagram);
    if (message.status == EnvelopeStatus::kIncomplete) return;
    if (message.status == EnvelopeStatus::kNotAMessage) {
      datagram = datagram.subspan(1);
      continue;
    }
    if (message.type == DEF_ORVANE_TCPMSG_CONNECTION) {
      OnConnection(address, ConnectionNumber(message));
    } else if (message.type == DEF_ORVANE_TCPMSG_DMA) {
      const auto it = found_.find(address);
      if (it != found_.end()) OnDma(it->second, DmaFrame(message));
    }
    datagram = datagram.subspan(message.used);
  }
}

void Scan::OnConnection(std::uint32_t address, std::uint8_t number) {
  if (found_.count(address) != 0) return;  // a repeated answer changes nothing
  Found& found = found_[address];
  found.controller.address = address;
  if (number >= kFirstRefusedConnection) {
    found.controller.state = ScanState::kBusy;
    found.finished = true;
    if (options_.on_found) options_.on_found(found.controller);
    return;
  }
  found.read_deadline = Clock::now() + options_.read_wait;
  SendTo(address, BuildDmaRequest(protocol::BuildReadAll().frame));
}

void Scan::OnDma(Found& found, std::span<const std::uint8_t> frame) {
  if (found.finished || found.controller.state != ScanState::kReady) return;
  protocol::ControllerMemory memory{};
  while (!frame.empty()) {
    if (frame.front() != protocol::kFrameStart) {
      frame = frame.subspan(1);
      continue;
    }
    const protocol::ParseResult parsed = protocol::ParseFrame(frame.data(), frame.size(), memory);
    if (parsed.result == 0) return;  // a frame cut short: not the reply
    if (parsed.reply_code == protocol::kCodeImage) {
      found.controller.memory = memory;
      Finish(found);
      return;
    }
    frame = frame.subspan(parsed.result);
  }
}

void Scan::Finish(Found& found) {
  if (found.finished) return;
  found.finished = true;
  if (found.controller.state == ScanState::kReady) SendTo(found.controller.address, BuildDisconnectNotice());
  if (options_.on_found) options_.on_found(found.controller);
}

bool Scan::ReadsPending() const {
  return std::any_of(found_.begin(), found_.end(), [](const auto& entry) { return !entry.second.finished; });
}

Clock::time_point Scan::LatestReadDeadline() const {
  Clock::time_point latest{};
  for (const auto& [address, found] : found_)
    if (!found.finished) latest = std::max(latest, found.read_deadline);
  return latest;
}

bool Scan::ReceiveUntil(Clock::time_point until, const std::function<bool()>& enough) {
  // Looks at the socket at least once, so replies are taken even while the requests
  // are being paced out behind time.
  for (;;) {
    const auto now = Clock::now();
    // Reads that ran out of time end here: the controller is listed without its data.
    for (auto& [address, found] : found_)
      if (!found.finished && now >= found.read_deadline) Finish(found);
    const auto left = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
    pollfd fds[2] = {{socket_, POLLIN, 0}, {options_.interrupt_fd, POLLIN, 0}};
    const int ready = ::poll(fds, options_.interrupt_fd >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) {
      outcome_.error = errno;
      return false;
    }
    if (options_.interrupt_fd >= 0 && (fds[1].revents & POLLIN)) {
      outcome_.interrupted = true;
      return false;
    }
    if (fds[0].revents & POLLIN) DrainSocket();
    if (Clock::now() >= until || (enough && enough())) return true;
  }
}

ScanOutcome Scan::Run() {
  if (!Open()) return std::move(outcome_);
  const std::vector<std::uint8_t> request = BuildConnectionRequest();
  auto next_send = Clock::now();
  bool going = true;
  while (going && asked_ < addresses_.size()) {
    going = ReceiveUntil(next_send);
    if (!going) break;
    SendTo(addresses_[asked_], request);
    ++asked_;
    if (options_.on_progress && (asked_ % 16 == 0 || asked_ == addresses_.size()))
      options_.on_progress(asked_, addresses_.size());
    next_send += options_.pace;
  }
  // Once every address has answered (a single host, say), or every read has come, there
  // is nothing left to sit out.
  const auto all_answered = [this] { return found_.size() == addresses_.size(); };
  if (going && !all_answered()) going = ReceiveUntil(Clock::now() + options_.answer_wait, all_answered);
  if (going && ReadsPending()) ReceiveUntil(LatestReadDeadline(), [this] { return !ReadsPending(); });
  // Stopped or not, every controller we connected to is told that we leave.
  for (auto& [address, found] : found_) {
    Finish(found);
    outcome_.controllers.push_back(found.controller);
  }
  return std::move(outcome_);
}

}  // namespace

ScanOutcome ScanForControllers(const std::vector<std::uint32_t>& addresses, const ScanOptions& options) {
  Scan scan(addresses, options);
  return scan.Run();
}

}  // namespace network
