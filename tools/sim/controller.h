#pragma once
// The controller's behaviour: request in, reply out, memory and counters updated.
// Not thread-safe; the Simulator holds its lock around every call.
#include <functional>
#include <string>

#include "sim/boot_loader.h"
#include "sim/memory.h"
#include "sim/sim_types.h"

namespace sim {

struct Reply {
  Bytes bytes;
  bool checksummed;  // a frame (false: a boot-loader answer byte)
};

// Status byte of the 'T' reply to a block write.
constexpr std::uint8_t kWriteStored = 0x00;
constexpr std::uint8_t kWriteRefused = 0x01;

// A STATDATA message whose status bytes no controller reports: a peer that takes
// datagrams from a foreign sender shows these in its info block.
constexpr std::uint8_t kForeignMarker = 0xEE;

class Controller {
 public:
  using Log = std::function<void(const std::string&)>;

  Controller(Bytes image, Log log);

  // Serial line: bytes in any chunking; frames, the boot start command, or (in the
  // boot loader) records. Junk is skipped a byte at a time.
  std::vector<Reply> FeedSerial(const std::uint8_t* p, std::size_t n, const Faults& faults,
                                Clock::time_point now);

  // One datagram: each envelope message in it gets its reply message (maybe none).
  std::vector<Bytes> HandleDatagram(const std::uint8_t* p, std::size_t n, Clock::time_point now);

  // One request frame; returns the reply frame.
  Bytes HandleFrame(const std::uint8_t* f, std::size_t n, Via via, Clock::time_point now);

  Bytes StatusFrame() const;     // 'A' with the 8 status bytes
  Bytes StatDataMessage() const; // 'U' envelope with the same bytes
  Bytes ForeignMessage() const;  // 'U' envelope with marker bytes

  void LeaveBootLoaderIfIdle(std::chrono::milliseconds quiet, Clock::time_point now);

  Bytes image;
  Bytes info;
  Bytes factory;
  Stats stats;
  int connection_number = 3;
  const Faults* active_faults = nullptr;  // the simulator's, read under its lock
  // A block write to this address is lost on the line: neither stored nor answered.
  int lost_write_address = -1;
  // Read-all replies to let through before one goes out with an image byte changed and a
  // checksum that matches it (damage the 7-bit sum cannot see); -1: none.
  int read_alls_before_damage = -1;
  // Read-all replies that go out with bit 7 of these image offsets flipped under a
  // checksum that matches: the next `bit7_replies` after `bit7_good_first` good ones.
  std::vector<int> bit7_offsets;
  int bit7_good_first = 0;
  int bit7_replies = 0;

 private:
  void Note(Request kind, Via via, Clock::time_point now, const std::uint8_t* p, std::size_t n);
  Bytes HandleMessage(const std::uint8_t* m, std::size_t n, Clock::time_point now);
  Bytes BlockWrite(const std::uint8_t* f);
  void FeedBootLoader(const std::uint8_t* p, std::size_t n, const Faults& faults,
                      Clock::time_point now, std::vector<Reply>& replies);

  Log log_;
  Bytes serial_buf_;
  BootLoader boot_;
};

}  // namespace sim
