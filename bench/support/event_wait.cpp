/*
 * A nested event loop, left by its timer's handler once the condition holds or the deadline
 * passes.
 */
#include "event_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace bench {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  if (condition()) return true;
  const auto until = std::chrono::steady_clock::now() + deadline;
  QEventLoop loop;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(std::chrono::milliseconds(1));
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (condition() || std::chrono::steady_clock::now() >= until) loop.quit();
  });
  tick.start();
  loop.exec();
  // Evaluated afresh, since the loop may have ended on the deadline.
  return condition();
}

}  // namespace bench
