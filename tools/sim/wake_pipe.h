#pragma once
// A self-pipe that lets Stop() interrupt a transport thread blocked in poll(), and
// wait helpers that give up as soon as it is signalled.
#include <ctime>

#include "sim/bytes.h"

namespace sim {

class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  int fd() const { return read_fd_; }
  void Signal();
  void Drain();
  bool Signalled() const;

  // Sleeps until t; false when woken by Signal() first.
  bool SleepUntil(Clock::time_point t) const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// Timeout for ppoll() from now until t (zero when t has passed).
void TimeoutUntil(Clock::time_point t, ::timespec& ts);

}  // namespace sim
