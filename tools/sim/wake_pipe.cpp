/*
 * Signal makes the pipe's read end readable, which ends any poll on it. Signalled and SleepUntil
 * only poll and never read, so the signal persists until Drain empties the pipe.
 */
#include "sim/wake_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace sim {

WakePipe::WakePipe() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
}

WakePipe::~WakePipe() {
  close(read_fd_);
  close(write_fd_);
}

void WakePipe::Signal() {
  const char c = 1;
  // The result can be ignored when the pipe is full, because it is then already readable.
  [[maybe_unused]] auto n = write(write_fd_, &c, 1);
}

void WakePipe::Drain() {
  char buf[64];
  while (read(read_fd_, buf, sizeof buf) > 0) {
  }
}

bool WakePipe::Signalled() const {
  pollfd p{read_fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

bool WakePipe::SleepUntil(Clock::time_point t) const {
  for (;;) {
    if (Clock::now() >= t) return !Signalled();
    timespec ts{};
    TimeoutUntil(t, ts);
    pollfd p{read_fd_, POLLIN, 0};
    // A timeout or an interrupted call loops back, and the remaining time is computed afresh.
    const int r = ppoll(&p, 1, &ts, nullptr);
    if (r > 0) return false;
  }
}

void TimeoutUntil(Clock::time_point t, ::timespec& ts) {
  const auto left = t - Clock::now();
  if (left <= Clock::duration::zero()) {
    ts = {0, 0};
    return;
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  // For example, 1.5 s left gives tv_sec 1 and tv_nsec 500000000.
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
}

}  // namespace sim
