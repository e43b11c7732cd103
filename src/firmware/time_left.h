#pragma once
// The one estimate of the time a long transfer still takes, at the rate so far: the
// update page's status line and the tool's progress bar both show it.
#include <chrono>
#include <cstdint>
#include <optional>

namespace firmware {

// nullopt until some of it was done in measurable time; 0 once all of it is done;
// otherwise rounded up, so "0 s left" is only said when nothing is left.
std::optional<std::chrono::seconds> EstimateTimeLeft(std::chrono::steady_clock::duration elapsed,
                                                     std::uint64_t done, std::uint64_t total);

}  // namespace firmware
