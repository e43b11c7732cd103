/*
 * Carries messages from any thread to a handler on the thread that made the target. Post and Send
 * queue an item in the mailbox and write to an eventfd; the notifier in the owner's event loop
 * then empties the queue through the handler. A send also carries a record on which its sender
 * sleeps until the handler is done or the send is dropped. Timers call the same handler without
 * the queue. Handles hold the mailbox weakly, and closing it releases senders still queued.
 */
#include "platform/message_target.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// A send goes from queued to running to done, or from queued to dropped when its sender gives up
// or the mailbox closes. Each change is made under the mailbox's lock, so a send can't be both run
// and dropped.
enum class SendState { kQueued, kRunning, kDone, kDropped };

struct SendRecord {
  SendState state = SendState::kQueued;
  LResult result = 0;
};

struct QueuedMessage {
  MessageId message;
  WParam w;
  LParam l;
  std::shared_ptr<SendRecord> send;  // null for a post
};

}  // namespace

// Shared between the target (owner thread) and every handle. The queue is guarded by a
// mutex; the owner's event loop is woken through an eventfd so that no Qt object is
// touched from a foreign thread.
class Mailbox {
 public:
  explicit Mailbox(MessageTarget::Handler handler)
      : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        owner_(std::this_thread::get_id()),
        handler_(std::move(handler)) {}
  ~Mailbox() {
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  int wake_fd() const { return wake_fd_; }
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }

  bool Enqueue(QueuedMessage item) {
    {
      std::lock_guard guard(lock_);
      // Close sets the flag under the same lock, so no item can slip in after the queue was
      // cleared and leave its sender waiting.
      if (closed_) return false;
      queue_.push_back(std::move(item));
    }
    const std::uint64_t one = 1;
    // Written after the item is queued, so the owner finds it on waking. Writes add up: three
    // posts make the counter 3, one read sets it back to 0, and one DeliverPending runs all three.
    [[maybe_unused]] auto written = write(wake_fd_, &one, sizeof one);
    return true;
  }

  bool PopNext(QueuedMessage& out) {
    std::lock_guard guard(lock_);
    while (!queue_.empty()) {
      out = std::move(queue_.front());
      queue_.pop_front();
      if (!out.send) return true;
      // An abandoned send is still in the queue as kDropped and is skipped. Marking the others
      // kRunning under the lock keeps AwaitSend from dropping one whose handler is about to run.
      if (out.send->state == SendState::kQueued) {
        out.send->state = SendState::kRunning;
        return true;
      }
    }
    return false;
  }

  void FinishSend(SendRecord& record, LResult result) {
    {
      std::lock_guard guard(lock_);
      record.result = result;
      record.state = SendState::kDone;
    }
    send_done_.notify_all();
  }

  // Waits for the owner to run the record; false when it was dropped or abandoned.
  bool AwaitSend(SendRecord& record, const std::atomic<bool>* abandon) {
    std::unique_lock guard(lock_);
    send_done_.wait(guard, [&] {
      if (record.state == SendState::kDone || record.state == SendState::kDropped) return true;
      // A handler already running is left to finish; only a queued send is abandoned.
      if (record.state == SendState::kQueued && abandon && abandon->load()) {
        record.state = SendState::kDropped;
        return true;
      }
      return false;
    });
    return record.state == SendState::kDone;
  }

  // The empty locked block waits out a sender that has tested its flag but isn't asleep yet;
  // without it the notification could fall into that gap and be lost. Set the abandon flag before
  // calling.
  void WakeSenders() {
    { std::lock_guard guard(lock_); }
    send_done_.notify_all();
  }

  void DiscardPosted(MessageId message) {
    std::lock_guard guard(lock_);
    std::erase_if(queue_, [message](const QueuedMessage& item) { return !item.send && item.message == message; });
  }

  void Close() {
    {
      std::lock_guard guard(lock_);
      closed_ = true;
      for (auto& item : queue_)
        if (item.send && item.send->state == SendState::kQueued) item.send->state = SendState::kDropped;
      queue_.clear();
    }
    send_done_.notify_all();
  }

  // Owner thread only: the target, for timer calls through a handle; null once closed.
  MessageTarget* target = nullptr;

  // Owner thread only.
  LResult Call(MessageId message, WParam w, LParam l) { return handler_ ? handler_(message, w, l) : 0; }

  // The lock is released before the handler runs, since the handler may itself post to this
  // mailbox.
  bool CallDirect(MessageId message, WParam w, LParam l, LResult& result) {
    {
      std::lock_guard guard(lock_);
      if (closed_) return false;
    }
    result = Call(message, w, l);
    return true;
  }

  void DrainWakeCounter() {
    std::uint64_t count;
    [[maybe_unused]] auto got = read(wake_fd_, &count, sizeof count);
  }

 private:
  const int wake_fd_;
  const std::thread::id owner_;
  const MessageTarget::Handler handler_;
  std::mutex lock_;
  std::condition_variable send_done_;
  std::deque<QueuedMessage> queue_;
  bool closed_ = false;
};

bool WindowHandle::Post(MessageId message, WParam w, LParam l) const {
  auto mailbox = mailbox_.lock();
  return mailbox && mailbox->Enqueue({message, w, l, nullptr});
}

bool WindowHandle::Send(MessageId message, WParam w, LParam l, LResult* result,
                        const std::atomic<bool>* abandon) const {
  auto mailbox = mailbox_.lock();
  if (!mailbox) return false;
  // Waiting here would block the very thread that has to run the handler. The direct call
  // overtakes messages still in the queue.
  if (mailbox->OnOwnerThread()) {
    LResult direct = 0;
    if (!mailbox->CallDirect(message, w, l, direct)) return false;
    if (result) *result = direct;
    return true;
  }
  // The sender holds the mailbox (not the target) while it waits; a target destroyed
  // meanwhile closes the mailbox, which releases the wait.
  auto record = std::make_shared<SendRecord>();
  // Queue and sender share the record, so it outlives a sender that gives up while its item is
  // still queued.
  if (!mailbox->Enqueue({message, w, l, record})) return false;
  if (!mailbox->AwaitSend(*record, abandon)) return false;
  if (result) *result = record->result;
  return true;
}

void WindowHandle::WakeSenders() const {
  if (auto mailbox = mailbox_.lock()) mailbox->WakeSenders();
}

void WindowHandle::DiscardPosted(MessageId message) const {
  if (auto mailbox = mailbox_.lock()) mailbox->DiscardPosted(message);
}

bool WindowHandle::SetTimer(unsigned id, std::chrono::milliseconds period) const {
  auto mailbox = mailbox_.lock();
  // The thread is checked before `target` is read, because no lock guards that pointer.
  if (!mailbox || !mailbox->OnOwnerThread() || !mailbox->target) return false;
  mailbox->target->SetTimer(id, period);
  return true;
}

bool WindowHandle::KillTimer(unsigned id) const {
  auto mailbox = mailbox_.lock();
  if (!mailbox || !mailbox->OnOwnerThread() || !mailbox->target) return false;
  mailbox->target->KillTimer(id);
  return true;
}

MessageTarget::MessageTarget(Handler handler) : mailbox_(std::make_shared<Mailbox>(std::move(handler))) {
  mailbox_->target = this;
  notifier_ = std::make_unique<QSocketNotifier>(mailbox_->wake_fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    mailbox_->DrainWakeCounter();
    DeliverPending();
  });
}

// Handles lose their way to the timers first, then the notifier and timers go so that neither
// calls in again, and Close turns away later messages.
MessageTarget::~MessageTarget() {
  mailbox_->target = nullptr;
  notifier_.reset();
  timers_.clear();
  mailbox_->Close();
}

void MessageTarget::DeliverPending() {
  QueuedMessage item;
  while (mailbox_->PopNext(item)) {
    const LResult result = mailbox_->Call(item.message, item.w, item.l);
    if (item.send) mailbox_->FinishSend(*item.send, result);
  }
}

void MessageTarget::SetTimer(unsigned id, std::chrono::milliseconds period) {
  auto& timer = timers_[id];
  // Connected once per id; connecting again on a restart would call the handler twice per tick.
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { mailbox_->Call(kTimerMessage, id, 0); });
  }
  timer->start(period);
}

void MessageTarget::KillTimer(unsigned id) {
  // Stopped, not destroyed: a handler may kill the timer that is calling it.
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second->stop();
}

bool MessageTarget::HasTimer(unsigned id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

}  // namespace platform
