#pragma once
// A message target stands in for a window: messages posted or sent to it from any thread
// run its handler on the thread that created it (which runs a Qt event loop), and it owns
// timers by id. A WindowHandle is the copyable, weak reference that other threads keep.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "platform/window_message.h"

class QSocketNotifier;
class QTimer;

namespace platform {

class Mailbox;

class WindowHandle {
 public:
  WindowHandle() = default;

  bool IsNull() const { return mailbox_.expired(); }
  explicit operator bool() const { return !IsNull(); }

  // Queued delivery, in order; false when the target no longer exists.
  bool Post(MessageId message, WParam w, LParam l) const;

  // Runs the handler on the target's thread and waits for it; on that thread itself the
  // handler is called directly. Returns false without a result when the target is
  // destroyed meanwhile, or when *abandon becomes true and WakeSenders is called, so
  // that a closing thread never stays blocked on a window that waits for it.
  bool Send(MessageId message, WParam w, LParam l, LResult* result = nullptr,
            const std::atomic<bool>* abandon = nullptr) const;

  // Makes every sender blocked on this target look at its abandon flag again.
  void WakeSenders() const;

  // Drops the posts of `message` that wait in the queue (sends stay): what a party that
  // is gone posted must not be taken for news from its successor.
  void DiscardPosted(MessageId message) const;

  // The target's timers, as ::SetTimer on a window handle; only on the target's own
  // thread (false elsewhere, or when the target is gone).
  bool SetTimer(unsigned id, std::chrono::milliseconds period) const;
  bool KillTimer(unsigned id) const;

  bool operator==(const WindowHandle& other) const {
    return !mailbox_.owner_before(other.mailbox_) && !other.mailbox_.owner_before(mailbox_);
  }

 private:
  friend class MessageTarget;
  explicit WindowHandle(std::weak_ptr<Mailbox> mailbox) : mailbox_(std::move(mailbox)) {}
  std::weak_ptr<Mailbox> mailbox_;
};

class MessageTarget {
 public:
  using Handler = std::function<LResult(MessageId, WParam, LParam)>;

  explicit MessageTarget(Handler handler);
  ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  WindowHandle Handle() const { return WindowHandle(mailbox_); }

  // Owner thread only. Setting an existing id restarts it with the new period.
  void SetTimer(unsigned id, std::chrono::milliseconds period);
  void KillTimer(unsigned id);
  bool HasTimer(unsigned id) const;

 private:
  void DeliverPending();

  Handler handler_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::map<unsigned, std::unique_ptr<QTimer>> timers_;
};

}  // namespace platform
