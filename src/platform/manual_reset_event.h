#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// Stays signalled until Reset, releasing every waiter meanwhile.
class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initially_set = false) : set_(initially_set) {}

  void Set() {
    { std::lock_guard guard(lock_); set_ = true; }
    changed_.notify_all();
  }
  void Reset() {
    std::lock_guard guard(lock_);
    set_ = false;
  }
  bool IsSet() const {
    std::lock_guard guard(lock_);
    return set_;
  }
  // True when the event was (or became) set within the time.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, timeout, [this] { return set_; });
  }
  void Wait() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return set_; });
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool set_;
};

}  // namespace platform
