#include "sim/pty_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace sim {
namespace {

constexpr auto kTick = std::chrono::milliseconds(50);
// A client that stops reading must not wedge the simulator: give up on a write after this.
constexpr auto kWriteGiveUp = std::chrono::seconds(2);

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyTransport::PtyTransport(Hooks hooks) : hooks_(std::move(hooks)) {}

PtyTransport::~PtyTransport() { Close(); }

std::string PtyTransport::Open() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) Fail("posix_openpt");
  char name[128];
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
    const int e = errno;
    Close();
    throw std::system_error(e, std::generic_category(), "pty slave");
  }
  // Holding the slave open ourselves keeps the master from hanging up (EIO, POLLHUP)
  // whenever the utility closes the port during its search, and keeps the line
  // settings across reopens.
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    const int e = errno;
    Close();
    throw std::system_error(e, std::generic_category(), "open pty slave");
  }
  termios tio{};
  tcgetattr(slave_, &tio);
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tcsetattr(slave_, TCSANOW, &tio);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  wake_.Drain();
  thread_ = std::thread([this] { Run(); });
  return name;
}

void PtyTransport::Close() {
  if (thread_.joinable()) {
    wake_.Signal();
    thread_.join();
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
}

Clock::duration PtyTransport::ByteTime() const {
  const int baud = hooks_.baud ? hooks_.baud() : 0;
  if (baud <= 0) return Clock::duration::zero();
  // 8-N-1: start bit, eight data bits, stop bit.
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / baud));
}

void PtyTransport::Run() {
  Clock::time_point last_tick{};
  while (!wake_.Signalled()) {
    const auto now = Clock::now();
    Deliver(now);
    const auto period = hooks_.tick_period ? hooks_.tick_period() : Clock::duration(kTick);
    if (now >= last_tick + period) {
      for (const auto& out : hooks_.on_tick(now)) Send(out);
      last_tick = now;
    }
    auto until = last_tick + (hooks_.tick_period ? hooks_.tick_period() : Clock::duration(kTick));
    if (!incoming_.empty()) until = std::min(until, incoming_.front().second);

    timespec ts{};
    TimeoutUntil(until, ts);
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
    if (ppoll(fds, 2, &ts, nullptr) <= 0) continue;
    if (fds[1].revents) break;
    if (fds[0].revents & POLLIN) {
      Read(Clock::now());
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // No reader on the other side: wait instead of spinning on the hang-up.
      wake_.SleepUntil(Clock::now() + kTick);
    }
  }
}

void PtyTransport::Read(Clock::time_point now) {
  std::uint8_t buf[4096];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && errno == EIO) wake_.SleepUntil(now + kTick);
    return;
  }
  const auto byte_time = ByteTime();
  for (ssize_t i = 0; i < n; ++i) {
    // On a throttled line each byte is there only once its ten bits have arrived.
    Clock::time_point at = now;
    if (byte_time > Clock::duration::zero()) {
      line_in_free_ = std::max(line_in_free_, now) + byte_time;
      at = line_in_free_;
    }
    incoming_.emplace_back(buf[i], at);
  }
}

void PtyTransport::Deliver(Clock::time_point now) {
  Bytes chunk;
  Clock::time_point last{};
  while (!incoming_.empty() && incoming_.front().second <= now) {
    chunk.push_back(incoming_.front().first);
    last = incoming_.front().second;
    incoming_.pop_front();
  }
  if (chunk.empty()) return;
  for (const auto& out : hooks_.on_bytes(chunk.data(), chunk.size(), last)) Send(out);
}

void PtyTransport::Send(const Outgoing& out) {
  if (out.writes.empty()) return;
  if (out.delay.count() > 0 && !wake_.SleepUntil(Clock::now() + out.delay)) return;
  for (std::size_t i = 0; i < out.writes.size(); ++i) {
    // A short gap makes the pieces of a split reply arrive as separate reads.
    if (i > 0 && !wake_.SleepUntil(Clock::now() + std::chrono::milliseconds(3))) return;
    WritePaced(out.writes[i]);
  }
}

void PtyTransport::WritePaced(const Bytes& bytes) {
  const auto byte_time = ByteTime();
  if (byte_time == Clock::duration::zero()) {
    WriteRaw(bytes.data(), bytes.size());
    return;
  }
  const auto start = std::max(line_out_free_, Clock::now());
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Write every byte whose last bit has left the line by now, then wait for the next.
    const auto elapsed = Clock::now() - start;
    const auto due = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(elapsed / byte_time));
    if (due > sent) {
      if (!WriteRaw(bytes.data() + sent, due - sent)) return;
      sent = due;
    }
    if (sent < bytes.size() &&
        !wake_.SleepUntil(start + byte_time * static_cast<long>(sent + 1))) {
      return;
    }
  }
  line_out_free_ = start + byte_time * static_cast<long>(bytes.size());
}

bool PtyTransport::WriteRaw(const std::uint8_t* p, std::size_t n) {
  const auto give_up = Clock::now() + kWriteGiveUp;
  while (n > 0) {
    const ssize_t w = write(master_, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Clock::now() >= give_up) return false;
    pollfd fds[2] = {{master_, POLLOUT, 0}, {wake_.fd(), POLLIN, 0}};
    poll(fds, 2, 50);
    if (fds[1].revents) return false;
  }
  return true;
}

}  // namespace sim
