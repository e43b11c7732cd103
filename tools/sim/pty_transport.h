#pragma once
// The serial side: a pseudo-terminal whose slave the utility opens as its COM port.
#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "sim/fault_injector.h"
#include "sim/wake_pipe.h"

namespace sim {

class PtyTransport {
 public:
  struct Hooks {
    // Bytes as they come off the line; returns what to send back.
    std::function<std::vector<Outgoing>(const std::uint8_t*, std::size_t, Clock::time_point)>
        on_bytes;
    // Called at least every 50 ms for timed work (status, boot loader exit).
    std::function<std::vector<Outgoing>(Clock::time_point)> on_tick;
    // How long after a tick the next one is needed; asked on every pass, so it can
    // shorten as soon as something timed starts. Missing: the default tick.
    std::function<Clock::duration()> tick_period;
    std::function<int()> baud;  // 0: no throttling
  };

  explicit PtyTransport(Hooks hooks);
  ~PtyTransport();

  // Opens the pty in raw mode and starts serving; returns the slave path.
  // Throws std::system_error.
  std::string Open();
  void Close();

 private:
  void Run();
  void Deliver(Clock::time_point now);
  void Read(Clock::time_point now);
  void Send(const Outgoing& out);
  void WritePaced(const Bytes& bytes);
  bool WriteRaw(const std::uint8_t* p, std::size_t n);
  Clock::duration ByteTime() const;

  Hooks hooks_;
  WakePipe wake_;
  int master_ = -1;
  int slave_ = -1;
  std::thread thread_;
  std::deque<std::pair<std::uint8_t, Clock::time_point>> incoming_;  // byte, arrival
  Clock::time_point line_in_free_{};
  Clock::time_point line_out_free_{};
};

}  // namespace sim
