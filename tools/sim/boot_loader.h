#pragma once
// The boot loader: after the start command it reads records (big-endian u16 payload
// length, then the payload) and answers each with one byte.
#include <optional>

#include "sim/sim_types.h"

namespace sim {

constexpr std::uint8_t kBootAck = 0x11;
constexpr std::uint8_t kBootStart[4] = {0xFE, 0xC0, 0x40, 0xFD};

class BootLoader {
 public:
  bool active() const { return active_; }

  // Enters the boot loader; returns the bytes that invite the first record (one 0x11,
  // or faults.boot_start_answers of them).
  Bytes Enter(const Faults& faults, Clock::time_point now);
  void Leave();

  // Feeds one byte; when it completes a record, the record is appended to records and
  // the answer (if any) returned.
  std::optional<std::uint8_t> Feed(std::uint8_t byte, const Faults& faults,
                                   std::vector<BootRecord>& records, Clock::time_point now);

  // The boot loader runs the new firmware once the line has been quiet this long.
  bool IdleFor(std::chrono::milliseconds quiet, Clock::time_point now) const {
    return active_ && now - last_byte_ >= quiet;
  }

 private:
  bool active_ = false;
  Bytes record_;
  int index_ = 0;      // index of the record being received (resends keep it)
  int naks_sent_ = 0;  // for the record at index_
  Clock::time_point last_byte_{};
};

}  // namespace sim
