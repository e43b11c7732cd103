#pragma once
// The network side: one UDP socket on a loopback address, answering whoever wrote last.
#include <netinet/in.h>

#include <functional>
#include <string>
#include <thread>

#include "sim/fault_injector.h"
#include "sim/wake_pipe.h"

namespace sim {

class UdpTransport {
 public:
  struct Hooks {
    std::function<std::vector<Outgoing>(const std::uint8_t*, std::size_t, Clock::time_point)>
        on_datagram;
    // Called at least every 50 ms; what it returns goes to the last peer, if any.
    std::function<std::vector<Outgoing>(Clock::time_point)> on_tick;
    // How long after a tick the next one is needed; asked on every pass, so it can
    // shorten as soon as something timed starts. Missing: the default tick.
    std::function<Clock::duration()> tick_period;
  };

  explicit UdpTransport(Hooks hooks);
  ~UdpTransport();

  // Binds host:port (port 0: any free port) and starts serving; returns the bound port.
  // Throws std::system_error or std::invalid_argument.
  std::uint16_t Open(const std::string& host, std::uint16_t port);
  void Close();

 private:
  void Run();
  void Send(const Outgoing& out);
  int ForeignSocket(ForeignSender kind);

  Hooks hooks_;
  WakePipe wake_;
  int sock_ = -1;
  int foreign_address_sock_ = -1;
  int foreign_port_sock_ = -1;
  sockaddr_in local_{};
  sockaddr_in peer_{};
  bool have_peer_ = false;
  std::thread thread_;
};

}  // namespace sim
