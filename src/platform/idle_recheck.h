#pragma once
// Idle threads of the links sleep until they are signalled, but look at their stop flag
// this often all the same: no wait is without a limit, at a cost of a wake-up now and then.
#include <chrono>

namespace platform {

inline constexpr auto kIdleRecheck = std::chrono::seconds(10);
inline constexpr int kIdleRecheckMs = static_cast<int>(std::chrono::milliseconds(kIdleRecheck).count());

}  // namespace platform
