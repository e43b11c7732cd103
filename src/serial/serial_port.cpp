#include "serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/manual_reset_event.h"
#include "platform/idle_recheck.h"
#include "serial/port_discovery.h"
#include "serial/raw_open.h"

namespace {

constexpr std::uint32_t kReadChunk = 1024;
// How long Close waits for a reader that is inside its synchronous send before it
// concludes that it is being called from that very message's handler.
constexpr auto kReaderGrace = std::chrono::milliseconds(100);
// A write that the driver does not take within the line time plus this is given up,
// so a stalled device cannot block the caller for ever.
constexpr auto kWriteSlack = std::chrono::milliseconds(2000);
// How much longer than a request's own wait the transmit thread waits for the time-out
// thread to call it over.
constexpr auto kDoneSlack = std::chrono::milliseconds(1000);
// How long Close lets bytes already written leave before it discards them.
constexpr auto kDrainLimit = std::chrono::milliseconds(500);

}  // namespace

// Everything the threads of one Open share. The threads hold it by shared_ptr, so a
// reader that is still returning from its synchronous send after Close never touches
// freed memory.
struct CSerialPort::Session {
  ~Session() {
    if (wake_fd >= 0) ::close(wake_fd);
  }

  int fd = -1;
  int wake_fd = -1;  // eventfd; readable for good once stopping, ends every poll
  int port_number = 0;
  platform::WindowHandle owner;
  CSerialPort::TimeoutObserver timeout_observer;
  std::uint32_t baud_rate = 9600;
  termios saved{};
  bool have_saved = false;

  std::atomic<bool> stop{false};
  std::atomic<bool> lost{false};
  std::atomic<bool> reader_in_send{false};
  platform::ManualResetEvent reader_exited;
  platform::ManualResetEvent queued;  // a request was queued (or the port is closing)
  platform::ManualResetEvent arm;
  platform::ManualResetEvent done;
  platform::ManualResetEvent reply_arrived;
  std::atomic<std::uint32_t> reply_timeout_ms{0};
  std::mutex in_flight_lock;
  std::vector<std::uint8_t> in_flight;  // the request being timed
  std::mutex write_lock;
};

platform::MessageId CSerialPort::RxDataMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_SERIALPORT__RXDATA");
  return id;
}

platform::MessageId CSerialPort::RxTimeoutMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_SERIALPORT__RXTIMEOUT");
  return id;
}

platform::MessageId CSerialPort::LostMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_SERIALPORT__LOST");
  return id;
}

CSerialPort::CSerialPort() {
  RxDataMessage();
  RxTimeoutMessage();
  LostMessage();
}

CSerialPort::~CSerialPort() { Close(); }

int CSerialPort::Open(platform::WindowHandle owner) {
  Close();
  if (owner) owner_ = std::move(owner);

  auto session = std::make_shared<Session>();
  session->port_number = port_number_;
  session->owner = owner_;
  session->timeout_observer = timeout_observer_;
  session->baud_rate = line_.baud_rate;

  if (const int result = OpenDevice(*session); result != kOpened) return result;

  session->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (session->wake_fd < 0) {
    last_error_ = errno;
    ShutDevice(*session);
    return kWorkerFailed;
  }
  try {
    transmitter_ = std::thread(&CSerialPort::TransmitLoop, this, session);
    timer_ = std::thread(&CSerialPort::TimeoutLoop, this, session);
  } catch (const std::system_error& error) {
    last_error_ = error.code().value();
    session_ = session;
    Close();
    return kWorkerFailed;
  }
  try {
    reader_ = std::thread(&CSerialPort::ReaderLoop, this, session);
  } catch (const std::system_error& error) {
    last_error_ = error.code().value();
    session_ = session;
    Close();
    return kReaderFailed;
  }
  session_ = std::move(session);
  last_error_ = 0;
  return kOpened;
}

int CSerialPort::OpenDevice(Session& session) {
  const std::string path = device_path_.empty() ? serial::PortDevicePath(port_number_) : device_path_;
  if (path.empty()) {
    last_error_ = ENOENT;
    return kDeviceFailed;
  }
  // Whatever named it, the kernel console is never opened (the raw open refuses it).
  const serial::RawDevice device = serial::OpenRawDevice(path);
  if (device.fd < 0) {
    last_error_ = device.error;
    return kDeviceFailed;
  }
  const int fd = device.fd;
  session.saved = device.saved;
  session.fd = fd;
  session.have_saved = true;
  ::tcflush(fd, TCIOFLUSH);
  const auto raw = serial::BuildRawTermios(session.saved, line_);
  if (!raw || ::tcsetattr(fd, TCSANOW, &*raw) != 0) {
    last_error_ = raw ? errno : EINVAL;
    ShutDevice(session);
    return kSettingsRefused;
  }
  return kOpened;
}

int CSerialPort::ApplySettings() {
  if (!session_) return 0;
  termios current{};
  if (::tcgetattr(session_->fd, &current) != 0) return 0;
  const auto raw = serial::BuildRawTermios(current, line_);
  if (!raw || ::tcsetattr(session_->fd, TCSANOW, &*raw) != 0) return 0;
  // tcsetattr succeeds when any part was taken; check the parts that matter.
  termios taken{};
  if (::tcgetattr(session_->fd, &taken) != 0) return 0;
  constexpr tcflag_t kFrame = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
  return (taken.c_cflag & kFrame) == (raw->c_cflag & kFrame) &&
                 cfgetospeed(&taken) == cfgetospeed(&*raw)
             ? 1
             : 0;
}

void CSerialPort::Close() {
  if (auto session = std::move(session_)) {
    session->stop = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(session->wake_fd, &one, sizeof one);
    session->queued.Set();
    session->arm.Set();
    session->done.Set();
    session->reply_arrived.Set();
    session->owner.WakeSenders();
    if (transmitter_.joinable()) transmitter_.join();
    if (timer_.joinable()) timer_.join();
    StopReader(*session);
    ShutDevice(*session);
  }
  {
    // What the controller has shown of itself holds for one connection only.
    std::lock_guard guard(await_lock_);
    pacer_ = {};
  }
  transmit_.Clear();
  receive_.Clear();
}

void CSerialPort::StopReader(Session& session) {
  if (!reader_.joinable()) return;
  // A reader waiting on a queued send was released by WakeSenders above. One whose send
  // is being handled right now can only be waiting for the caller itself: leave it to
  // finish on its own, it touches nothing but the session once stopped.
  while (!session.reader_exited.WaitFor(kReaderGrace)) {
    if (session.reader_in_send) {
      reader_.detach();
      return;
    }
  }
  reader_.join();
}

void CSerialPort::ShutDevice(Session& session) {
  if (session.fd < 0) return;
  // What was written still goes out (the last firmware record, a write just sent);
  // only what never left, from a device that does not take it, is thrown away.
  const auto drain_until = std::chrono::steady_clock::now() + kDrainLimit;
  int queued = 0;
  while (::ioctl(session.fd, TIOCOUTQ, &queued) == 0 && queued > 0 && std::chrono::steady_clock::now() < drain_until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ::tcflush(session.fd, queued > 0 ? TCIOFLUSH : TCIFLUSH);
  // Lowering DTR tells the device that nobody listens any more; pseudo-terminals have no
  // modem lines and refuse, which is fine.
  const int dtr = TIOCM_DTR;
  ::ioctl(session.fd, TIOCMBIC, &dtr);
  if (session.have_saved) ::tcsetattr(session.fd, TCSANOW, &session.saved);
  ::ioctl(session.fd, TIOCNXCL);
  ::close(session.fd);
  session.fd = -1;
}

bool CSerialPort::IsLost() const { return session_ && session_->lost; }

std::uint32_t CSerialPort::Write(const std::uint8_t* bytes, std::uint32_t n) {
  if (!session_) return 0;
  return WriteOn(*session_, bytes, n);
}

std::uint32_t CSerialPort::WriteOn(Session& session, const std::uint8_t* bytes, std::uint32_t n) {
  if (session.lost || n == 0) return 0;
  std::lock_guard guard(session.write_lock);
  const auto line_time = std::chrono::milliseconds(std::uint64_t{n} * 10 * 1000 / std::max(session.baud_rate, 1u));
  const auto deadline = std::chrono::steady_clock::now() + line_time + kWriteSlack;
  std::uint32_t written = 0;
  while (written < n && !session.stop) {
    const ssize_t k = ::write(session.fd, bytes + written, n - written);
    if (k > 0) {
      written += static_cast<std::uint32_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && errno != EAGAIN) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fds[2] = {{session.fd, POLLOUT, 0}, {session.wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
  }
  return written;
}

int CSerialPort::QueueRequest(const std::uint8_t* bytes, std::uint32_t n, std::uint32_t timeout_ms,
                              std::uint32_t awaited_code, std::uint32_t retries) {
  if (!session_ || session_->lost) return 0;
  // Header and data go in with one append, so the transmit thread never sees half a request.
  const RequestHeader header{n, timeout_ms, awaited_code, retries};
  auto record = std::make_unique<std::uint8_t[]>(sizeof header + n);
  std::memcpy(record.get(), &header, sizeof header);
  if (n > 0) std::memcpy(record.get() + sizeof header, bytes, n);
  if (!transmit_.Append(record.get(), static_cast<std::uint32_t>(sizeof header + n))) return 0;
  session_->queued.Set();
  return 1;
}

protocol::ReplyMatcher::Verdict CSerialPort::AcknowledgeReply(std::uint32_t code, const std::uint8_t* reply,
                                                              std::size_t n) {
  std::lock_guard guard(await_lock_);
  const auto verdict = pacer_.TakeFrameReply(code, reply, n);
  if (verdict == protocol::ReplyMatcher::Verdict::kAnswers && session_) session_->reply_arrived.Set();
  return verdict;
}

std::uint32_t CSerialPort::AwaitedCode() const {
  std::lock_guard guard(await_lock_);
  return pacer_.AwaitedCode();
}

std::uint32_t CSerialPort::ClaimTimedOut() {
  std::lock_guard guard(await_lock_);
  const auto end = pacer_.Expire(std::chrono::steady_clock::now());
  return end ? end->code : 0;
}

void CSerialPort::NoteHeard() {
  std::lock_guard guard(await_lock_);
  pacer_.Heard(std::chrono::steady_clock::now());
}

void CSerialPort::HoldForStaleReplies(Session& session) {
  while (!session.stop) {
    std::chrono::steady_clock::duration left;
    {
      std::lock_guard guard(await_lock_);
      left = pacer_.HoldLeft(std::chrono::steady_clock::now());
    }
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    // Woken early only by Close (the eventfd stays readable once stopping).
    pollfd wake{session.wake_fd, POLLIN, 0};
    ::poll(&wake, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  }
}

void CSerialPort::Arm(Session& session, const RequestHeader& header, const std::uint8_t* bytes, bool last_attempt) {
  {
    std::lock_guard guard(session.in_flight_lock);
    session.in_flight.assign(bytes, bytes + header.length);
  }
  {
    std::lock_guard guard(await_lock_);
    session.reply_arrived.Reset();
    pacer_.ArmFrame(bytes, header.length, header.awaited_code, last_attempt);
  }
  session.reply_timeout_ms = header.timeout_ms;
  session.done.Reset();
  session.arm.Set();
}

bool CSerialPort::NextRequest(RequestHeader& header, std::unique_ptr<std::uint8_t[]>& record) {
  // Copied out under the queue's lock: an append on the owner's thread may move the
  // storage at any moment, so the front is never read in place here.
  std::uint8_t raw[sizeof header];
  if (transmit_.Peek(raw, sizeof raw) < sizeof raw) return false;
  std::memcpy(&header, raw, sizeof header);
  const std::uint64_t total = sizeof header + std::uint64_t{header.length};
  if (transmit_.GetSize() < total) return false;
  record = std::make_unique<std::uint8_t[]>(total);
  transmit_.Peek(record.get(), static_cast<std::uint32_t>(total));
  return true;
}

void CSerialPort::TransmitLoop(std::shared_ptr<Session> session) {
  while (!session->stop) {
    // Reset before looking, so a request queued after the look ends the wait below.
    session->queued.Reset();
    if (session->stop) return;  // Close may have set the event just before the reset
    RequestHeader header{};
    std::unique_ptr<std::uint8_t[]> record;
    if (!NextRequest(header, record)) {
      // Nothing to send: sleep until QueueRequest or Close.
      session->queued.WaitFor(platform::kIdleRecheck);
      continue;
    }
    const std::uint8_t* bytes = record.get() + sizeof header;
    if (header.timeout_ms == 0) {
      // Sent once and never again: nothing waits for its reply, which is stale if it comes.
      WriteOn(*session, bytes, header.length);
      {
        std::lock_guard guard(await_lock_);
        pacer_.SentWithoutWait(bytes, header.length, std::chrono::steady_clock::now());
      }
      transmit_.Consume(static_cast<std::uint32_t>(sizeof header + header.length));
      continue;
    }
    transmit_.Consume(static_cast<std::uint32_t>(sizeof header + header.length));
    HoldForStaleReplies(*session);
    SendRequest(*session, header, bytes);
  }
}

void CSerialPort::SendRequest(Session& session, const RequestHeader& header, const std::uint8_t* bytes) {
  for (std::uint32_t attempt = 0;; ++attempt) {
    const bool last = attempt >= header.retries;
    // Armed before the write, so the time-out counts from just before the request goes out.
    Arm(session, header, bytes, last);
    WriteOn(session, bytes, header.length);
    AwaitDone(session, header.timeout_ms);
    // A reply that came, also one to an earlier attempt of this request, ends it.
    if (last || session.stop || AwaitedCode() == 0) return;
  }
}

void CSerialPort::AwaitDone(Session& session, std::uint32_t timeout_ms) {
  // Arm reset the done event, possibly after Close had set it: looking at stop after the
  // reset means either Close's signal comes later or the stop is seen here.
  if (session.stop) return;
  // The time-out thread signals done when the wait is over; the limit only guards
  // against a time-out thread that is gone.
  session.done.WaitFor(std::chrono::milliseconds(timeout_ms) + kDoneSlack);
}

void CSerialPort::TimeoutLoop(std::shared_ptr<Session> session) {
  // Whatever way this thread leaves, the transmit thread is not left waiting for it.
  struct DoneOnExit {
    Session& s;
    ~DoneOnExit() { s.done.Set(); }
  } done_on_exit{*session};
  for (;;) {
    while (!session->arm.WaitFor(platform::kIdleRecheck))
      if (session->stop) return;
    if (session->stop) return;
    session->arm.Reset();
    const bool replied = session->reply_arrived.WaitFor(std::chrono::milliseconds(session->reply_timeout_ms.load()));
    if (session->stop) return;
    if (!replied) {
      const std::uint32_t code = ClaimTimedOut();
      if (code != 0) {
        if (session->timeout_observer) {
          std::vector<std::uint8_t> request;
          {
            std::lock_guard guard(session->in_flight_lock);
            request = session->in_flight;
          }
          session->timeout_observer(request.data(), static_cast<std::uint32_t>(request.size()), code);
        }
        session->owner.Post(RxTimeoutMessage(), static_cast<platform::WParam>(session->port_number), code);
      }
    }
    session->done.Set();
  }
}

void CSerialPort::ReaderLoop(std::shared_ptr<Session> session) {
  struct ExitSignal {
    Session& s;
    ~ExitSignal() { s.reader_exited.Set(); }
  } exit_signal{*session};

  const auto report_lost = [&] {
    if (!session->lost.exchange(true))
      session->owner.Post(LostMessage(), static_cast<platform::WParam>(session->port_number), 0);
  };

  std::uint8_t chunk[kReadChunk];
  while (!session->stop) {
    pollfd fds[2] = {{session->fd, POLLIN, 0}, {session->wake_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, platform::kIdleRecheckMs);
    if (session->stop) return;
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      report_lost();
      return;
    }
    const short events = fds[0].revents;
    ssize_t got = 0;
    if (events & POLLIN) {
      got = ::read(session->fd, chunk, sizeof chunk);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    // VMIN is 1, so a readable line that yields nothing has hung up. A device that went
    // away keeps reporting POLLHUP/POLLERR: stop here instead of spinning on it.
    if (got <= 0 && (events & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      report_lost();
      return;
    }
    receive_.Append(chunk, static_cast<std::uint32_t>(got));
    NoteHeard();
    if (!session->owner) continue;
    session->reader_in_send = true;
    session->owner.Send(RxDataMessage(), static_cast<platform::WParam>(session->port_number),
                        static_cast<platform::LParam>(receive_.GetSize()), nullptr, &session->stop);
    session->reader_in_send = false;
  }
}
