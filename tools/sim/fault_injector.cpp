/*
 * Passes one reply through the configured faults in a fixed order: loss, checksum damage, noise,
 * merging, splitting, then repetition. The random choices share one seeded generator, so the order
 * of calls and draws decides which reply is hit.
 */
#include "sim/fault_injector.h"

#include <algorithm>
#include <set>

namespace sim {

// Odds of 0 and 1 are settled without a draw, so a fault that is switched off does not shift the
// sequence for the others.
bool FaultInjector::Chance(double p) {
  if (p <= 0) return false;
  if (p >= 1) return true;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

Outgoing FaultInjector::Shape(Bytes reply, const Faults& f, bool checksummed,
                              const Bytes& merge_with, const Bytes& foreign) {
  Outgoing out;
  if (f.silent || reply.empty() || Chance(f.drop_probability)) return out;
  out.delay = f.reply_delay;

  if (checksummed && reply.size() >= 2 && Chance(f.corrupt_probability)) {
    auto& sum = reply[reply.size() - 2];
    sum = static_cast<std::uint8_t>((sum + 1) & 0x7F);
  }
  if (Chance(f.noise_probability) && f.noise_bytes > 0) {
    // Below 0xF0 so the junk never looks like a start byte and cannot swallow the reply.
    std::uniform_int_distribution<int> junk(0x00, 0xEF);
    Bytes noise(static_cast<std::size_t>(f.noise_bytes));
    for (auto& b : noise) b = static_cast<std::uint8_t>(junk(rng_));
    out.writes.push_back(std::move(noise));
  }
  // Merging comes after the corruption above, while the checksum still sits at n-2 of the reply.
  if (!merge_with.empty()) reply.insert(reply.end(), merge_with.begin(), merge_with.end());

  const std::size_t parts =
      std::min<std::size_t>(checksummed ? std::max(f.split_parts, 1) : 1, reply.size());
  if (parts <= 1) {
    out.writes.push_back(std::move(reply));
  } else {
    // The set keeps cuts sorted and distinct, so no piece is empty; capping parts at the size lets
    // the loop finish. Ten bytes with cuts 7 and 4 give pieces of 4, 3 and 3.
    std::set<std::size_t> cuts;
    std::uniform_int_distribution<std::size_t> at(1, reply.size() - 1);
    while (cuts.size() < parts - 1) cuts.insert(at(rng_));
    std::size_t from = 0;
    cuts.insert(reply.size());
    for (std::size_t to : cuts) {
      out.writes.emplace_back(reply.begin() + static_cast<std::ptrdiff_t>(from),
                              reply.begin() + static_cast<std::ptrdiff_t>(to));
      from = to;
    }
  }
  if (checksummed && f.duplicate_replies) {
    const std::size_t pieces = out.writes.size();
    for (std::size_t i = 0; i < pieces; ++i) out.writes.push_back(out.writes[i]);
  }
  out.from_other_port = f.reply_from_other_port;
  if (f.foreign != ForeignSender::kOff && !foreign.empty()) {
    out.foreign = foreign;
    out.foreign_kind = f.foreign;
  }
  return out;
}

}  // namespace sim
