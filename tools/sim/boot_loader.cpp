/*
 * Gathers incoming bytes into length-prefixed records and picks the answer to each; Enter resets
 * the record index that the fault settings refer to, so it must come before Feed.
 */
#include "sim/boot_loader.h"

#include <algorithm>

namespace sim {

Bytes BootLoader::Enter(const Faults& faults, Clock::time_point now) {
  active_ = true;
  record_.clear();
  index_ = 0;
  naks_sent_ = 0;
  last_byte_ = now;
  return Bytes(static_cast<std::size_t>(std::max(faults.boot_start_answers, 1)), kBootAck);
}

void BootLoader::Leave() {
  active_ = false;
  record_.clear();
}

std::optional<std::uint8_t> BootLoader::Feed(std::uint8_t byte, const Faults& faults,
                                             std::vector<BootRecord>& records,
                                             Clock::time_point now) {
  last_byte_ = now;
  record_.push_back(byte);
  if (record_.size() < 2) return std::nullopt;
  // Bytes 01 02 mean a payload of 258, so the record is complete at 260 bytes.
  const std::size_t payload = (static_cast<std::size_t>(record_[0]) << 8) | record_[1];
  if (record_.size() < 2 + payload) return std::nullopt;

  records.push_back({std::move(record_), false});
  record_.clear();

  // Tested before the NAK settings, so silence wins over them; unanswered records still advance
  // the index.
  if (faults.boot_silent_from >= 0 && index_ >= faults.boot_silent_from) {
    ++index_;
    return std::nullopt;
  }
  if (faults.boot_nak_all) return faults.boot_nak_byte;
  if (index_ == faults.boot_nak_record && naks_sent_ < faults.boot_nak_times) {
    ++naks_sent_;  // the sender resends the same record
    return faults.boot_nak_byte;
  }
  records.back().acknowledged = true;
  ++index_;
  naks_sent_ = 0;
  return kBootAck;
}

}  // namespace sim
