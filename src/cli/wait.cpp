/*
 * Waits by running short nested event loops and testing the condition between them; WakeWait ends
 * the innermost loop so that the condition is tested again at once.
 */
#include "cli/wait.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "cli/interrupt.h"

namespace cli {
namespace {
QEventLoop* g_loop = nullptr;
// A backstop only: handlers wake the wait, this bounds how late a missed wake is seen.
constexpr std::chrono::milliseconds kLongestNap{50};
}  // namespace

WaitResult WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return WaitResult::kDone;
    if (Interrupted()) return WaitResult::kInterrupted;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return WaitResult::kTimedOut;
    // The cast drops fractions of a millisecond; the one added keeps the last nap from being 0 ms
    // and spinning.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1);
    QEventLoop loop;
    // A handler run by exec may itself wait, so the outer loop is put back afterwards.
    QEventLoop* outer = g_loop;
    g_loop = &loop;
    QTimer::singleShot(std::min(remaining, kLongestNap), &loop, &QEventLoop::quit);
    loop.exec();
    g_loop = outer;
  }
}

void WakeWait() {
  if (g_loop != nullptr) g_loop->quit();
}

}  // namespace cli
