#pragma once
// Waiting on the event loop of the tool's one thread until a condition holds, the limit
// passes or the user interrupts. Message handlers call WakeWait after they changed what a
// wait looks at, so a wait ends as soon as its condition holds.
#include <chrono>
#include <functional>

namespace cli {

enum class WaitResult { kDone, kTimedOut, kInterrupted };

WaitResult WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
void WakeWait();

}  // namespace cli
