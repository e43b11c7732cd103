#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

// Milliseconds on a monotonic clock, wrapping at 2^32 like the Windows tick count.
inline std::uint32_t GetTickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace platform
