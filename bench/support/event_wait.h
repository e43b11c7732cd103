// Waits for a condition while running the Qt event loop, blocking in it as the programs
// do and looking at the condition every millisecond; a loop that polled instead would
// spoil the CPU and timing figures.
#pragma once

#include <chrono>
#include <functional>

namespace bench {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

}  // namespace bench
