#pragma once
// Waiting in tests: run the Qt event loop until a condition holds or a deadline passes.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

namespace testing_support {

// Sleeps in the event loop between looks (processEvents with a time limit would spin),
// so a waiting test leaves the processor to the threads it waits for.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return condition();
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(2), &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace testing_support
