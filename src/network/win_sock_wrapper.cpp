#include "network/win_sock_wrapper.h"
#include "platform/idle_recheck.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace network {

namespace {

// Longest host text taken; a DNS name has at most 253 characters.
constexpr std::size_t kMaxHostText = 255;

struct ResolveResult {
  in_addr_t address = INADDR_NONE;  // network byte order
  int error = kSockOk;
};

int ResolverError(int gai_error) {
  switch (gai_error) {
    case EAI_AGAIN:
      return kSockTryAgain;
    case EAI_SYSTEM:
      return errno != 0 ? errno : kSockHostNotFound;
    default:
      return kSockHostNotFound;
  }
}

// A dotted address is taken as it stands; anything else goes to the resolver, which
// may block, so callers hold no lock while this runs.
ResolveResult Resolve(const std::string& host) {
  ResolveResult result;
  in_addr parsed{};
  if (inet_pton(AF_INET, host.c_str(), &parsed) == 1) {
    result.address = parsed.s_addr;
    return result;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    result.error = rc != 0 ? ResolverError(rc) : kSockHostNotFound;
    return result;
  }
  result.address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return result;
}

}  // namespace

bool SenderAccepted(const sockaddr_in& target, const sockaddr_in& sender) {
  if (target.sin_addr.s_addr == htonl(INADDR_BROADCAST)) return true;
  // By address only: a controller may answer from another source port than the one it
  // is asked on.
  return sender.sin_family == AF_INET && sender.sin_addr.s_addr == target.sin_addr.s_addr;
}

CWinSockWrapper::CWinSockWrapper() { Clear(); }

CWinSockWrapper::~CWinSockWrapper() {
  Close();
  std::thread leftover;
  {
    std::lock_guard guard(lock_);
    leftover = std::move(receiver_);
  }
  if (!leftover.joinable()) return;
  if (leftover.get_id() == std::this_thread::get_id()) {
    leftover.detach();  // destroyed from its own hook: nothing left to wait for
  } else {
    leftover.join();
  }
}

void CWinSockWrapper::JoinFinishedReceiver() {
  std::thread ended;
  {
    std::lock_guard guard(lock_);
    if (!receiver_.joinable() || receiver_.get_id() == std::this_thread::get_id()) return;
    ended = std::move(receiver_);
  }
  ended.join();
}

bool CWinSockWrapper::CreateSocket() {
  // A receive thread that Close could not join (Close ran on it) must be gone before
  // the buffer is cleared under it.
  JoinFinishedReceiver();
  std::lock_guard guard(lock_);
  if (socket_ >= 0) {
    last_error_ = kSockAlreadyCreated;
    return false;
  }
  const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (sock < 0) {
    last_error_ = errno;
    return false;
  }
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    last_error_ = errno;
    close(sock);
    return false;
  }
  socket_ = sock;
  wake_ = wake;
  target_ = sockaddr_in{};
  send_ready_ = false;
  Clear();
  state_ = SockState::kCreated;
  return true;
}

bool CWinSockWrapper::SetTarget(const std::string& host, long port) {
  if (NativeHandle() < 0) {
    last_error_ = kSockNoSocket;
    return false;
  }
  if (port < 0 || port > 65535 || host.empty() || host.size() > kMaxHostText ||
      host.find('\0') != std::string::npos) {
    last_error_ = kSockInvalidArgument;
    return false;
  }
  const ResolveResult resolved = Resolve(host);
  if (resolved.error != kSockOk) {
    last_error_ = resolved.error;
    return false;
  }

  std::lock_guard guard(lock_);
  if (socket_ < 0 || state_ == SockState::kClosing) {  // closed while resolving
    last_error_ = kSockNoSocket;
    return false;
  }
  const int broadcast = resolved.address == htonl(INADDR_BROADCAST) ? 1 : 0;
  if (setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof broadcast) != 0) {
    last_error_ = errno;
    return false;
  }
  target_ = sockaddr_in{};
  target_.sin_family = AF_INET;
  target_.sin_port = htons(static_cast<std::uint16_t>(port));
  target_.sin_addr.s_addr = resolved.address;
  send_ready_ = true;
  state_ = SockState::kTargetSet;
  return true;
}

int CWinSockWrapper::Send(const void* bytes, int n) {
  std::lock_guard guard(lock_);
  if (state_ != SockState::kTargetSet) {
    last_error_ = kSockNotReady;
    return -1;
  }
  if (bytes == nullptr || n <= 0) {
    last_error_ = kSockNothingToSend;
    return -1;
  }
  if (!send_ready_) return 0;

  // One datagram carries one message: UDP sends it whole or not at all.
  const ssize_t sent = sendto(socket_, bytes, static_cast<std::size_t>(n), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&target_), sizeof target_);
  if (sent < 0) {
    last_error_ = errno;
    return -1;
  }

  if (run_flag_ == kRunEnding) {
    restart_ = true;  // the ending thread sees this under the lock and carries on
  } else if (run_flag_ == kRunNone) {
    // An ended thread clears the flag under this lock as its last step: joining is quick.
    if (receiver_.joinable()) receiver_.join();
    run_flag_ = kRunRunning;
    try {
      receiver_ = std::thread(&CWinSockWrapper::ReceiveLoop, this, socket_, wake_);
    } catch (const std::system_error& error) {
      run_flag_ = kRunNone;
      last_error_ = error.code().value();
    }
  }
  return static_cast<int>(sent);
}

void CWinSockWrapper::ReceiveLoop(int sock, int wake) {
  std::vector<std::uint8_t> datagram(kReceiveSize);
  for (;;) {
    const int error = ReceiveUntilStopped(sock, wake, datagram);
    {
      std::lock_guard guard(lock_);  // Send reads the flag under this lock
      run_flag_ = kRunEnding;
    }
    if (error != 0) {
      last_error_ = error;
      send_ready_ = false;
    }
    SockState alive = SockState::kTargetSet;
    if (error != 0 && (state_.compare_exchange_strong(alive, SockState::kCreated) ||
                       alive == SockState::kCreated)) {
      OnClosed(true);
    }
    std::lock_guard guard(lock_);
    // A Send that came after the error and a new target wants receiving back; this
    // thread is still here, so it carries on instead of a new one being started.
    if (restart_ && state_ == SockState::kTargetSet && socket_ == sock) {
      restart_ = false;
      run_flag_ = kRunRunning;
      continue;
    }
    restart_ = false;
    run_flag_ = kRunNone;
    return;
  }
}

int CWinSockWrapper::ReceiveUntilStopped(int sock, int wake, std::vector<std::uint8_t>& datagram) {
  while (run_flag_ == kRunRunning) {
    pollfd fds[2] = {{sock, POLLIN, 0}, {wake, POLLIN, 0}};
    // Woken by Close through the wake descriptor; the limit only bounds the wait.
    if (poll(fds, 2, platform::kIdleRecheckMs) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (fds[1].revents != 0 || run_flag_ != kRunRunning) return 0;  // Close wants us gone

    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    // MSG_TRUNC reports a datagram's real length, so an oversized one is noticed.
    const ssize_t got = recvfrom(sock, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &from_size);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return errno;
    }
    // An empty datagram carries nothing, and a cut one would only feed the parser
    // half a message; neither ends receiving.
    if (got == 0 || static_cast<std::size_t>(got) > datagram.size()) continue;

    bool accepted = false;
    {
      std::lock_guard guard(lock_);
      accepted = from_size == sizeof from && SenderAccepted(target_, from);
      if (accepted) sender_ = from;
    }
    if (!accepted) continue;

    send_ready_ = true;
    const auto n = static_cast<std::size_t>(got);
    if (!OnRecvData(datagram.data(), n)) {
      Append(datagram.data(), n);
      OnReceive();
    }
  }
  return 0;
}

void CWinSockWrapper::Close() {
  std::thread receiver;
  bool on_receiver = false;
  {
    std::lock_guard guard(lock_);
    if (socket_ < 0) return;
    state_ = SockState::kClosing;
    int running = kRunRunning;
    run_flag_.compare_exchange_strong(running, kRunEnding);
    restart_ = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t woke = write(wake_, &one, sizeof one);
    on_receiver = receiver_.joinable() && receiver_.get_id() == std::this_thread::get_id();
    if (!on_receiver) receiver = std::move(receiver_);
  }
  // Joined outside the lock: the thread takes it for each datagram it checks.
  if (receiver.joinable()) receiver.join();

  std::lock_guard guard(lock_);
  // Called from a hook, the receive thread sees the ending flag before it touches
  // the handles again, so they can be closed here all the same.
  close(socket_);
  close(wake_);
  socket_ = -1;
  wake_ = -1;
  state_ = SockState::kNoSocket;
  last_error_ = kSockOk;
  send_ready_ = false;
}

sockaddr_in CWinSockWrapper::TargetAddress() const {
  std::lock_guard guard(lock_);
  return target_;
}

sockaddr_in CWinSockWrapper::SenderAddress() const {
  std::lock_guard guard(lock_);
  return sender_;
}

int CWinSockWrapper::NativeHandle() const {
  std::lock_guard guard(lock_);
  return socket_;
}

}  // namespace network
