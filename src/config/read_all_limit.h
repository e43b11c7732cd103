#pragma once
// How long a read-all of the image may take before the one who asked stops waiting.
#include <chrono>
#include <cstdint>

#include "protocol/frame.h"

namespace config {

// Each attempt's wait, and slack for a serial time-out that arrives just after it.
inline std::chrono::milliseconds ReadAllLimit(std::uint32_t retries) {
  constexpr std::chrono::milliseconds kSlack{1500};
  return std::chrono::milliseconds(static_cast<long>(1 + retries) * protocol::kRequestWaitMs) + kSlack;
}

}  // namespace config
