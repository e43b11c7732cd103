/*
 * Projects the remaining time from the average rate since the start.
 */
#include "firmware/time_left.h"

namespace firmware {

std::optional<std::chrono::seconds> EstimateTimeLeft(std::chrono::steady_clock::duration elapsed,
                                                     std::uint64_t done, std::uint64_t total) {
  if (done == 0 || elapsed <= std::chrono::steady_clock::duration::zero()) return std::nullopt;
  // Also keeps the unsigned total - done below from wrapping.
  if (done >= total) return std::chrono::seconds(0);
  const double per_unit = std::chrono::duration<double>(elapsed).count() / static_cast<double>(done);
  const double left = per_unit * static_cast<double>(total - done);
  const auto whole = static_cast<std::int64_t>(left);
  // The cast drops the fraction, so any remainder adds a second: 1000 of 4000 bytes in 2.5 s
  // leaves 7.5 s, given as 8.
  return std::chrono::seconds(whole + (left > static_cast<double>(whole) ? 1 : 0));
}

}  // namespace firmware
