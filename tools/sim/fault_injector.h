#pragma once
// Turns one reply into what actually goes on the wire, after the configured faults.
#include <random>

#include "sim/sim_types.h"

namespace sim {

// What a transport does with one reply: wait, then write each piece in order (one
// write() on the pty, one datagram on UDP). No pieces: the reply is lost.
struct Outgoing {
  std::chrono::milliseconds delay{0};
  std::vector<Bytes> writes;
  Bytes foreign;  // UDP only: a datagram to send first from a foreign sender
  ForeignSender foreign_kind = ForeignSender::kOff;
  bool from_other_port = false;  // UDP only: the writes leave from another source port
};

class FaultInjector {
 public:
  explicit FaultInjector(std::uint32_t seed) : rng_(seed) {}
  void Reseed(std::uint32_t seed) { rng_.seed(seed); }

  // checksummed: the reply is a frame or envelope whose checksum sits at n-2 (boot
  // loader answers are single bytes and are never corrupted or split).
  // merge_with / foreign: extra messages used by the datagram faults; empty on the pty.
  Outgoing Shape(Bytes reply, const Faults& f, bool checksummed, const Bytes& merge_with,
                 const Bytes& foreign);

 private:
  bool Chance(double p);
  std::mt19937 rng_;
};

}  // namespace sim
