/*
 * Compares two reads of the controller's image. Start keeps the first and asks for another; the
 * reply, a time-out or the deadline then ends the wait through Finish. The active timer is the
 * only mark of a read under way, so once it stops OnReply and OnTimeout return at once.
 */
#include "config/second_read.h"

#include <cstring>

#include "config/read_all_limit.h"

namespace config {

SecondRead::SecondRead(protocol::FrameSender& sender, protocol::ControllerMemory& memory)
    : sender_(sender), memory_(memory), limit_(ReadAllLimit(2)) {
  deadline_.setSingleShot(true);
  QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] { Finish(SecondReadOutcome::kNoAnswer); });
}

// Takes effect at the next Start; a deadline already running keeps its time.
void SecondRead::SetRetries(std::uint32_t retries) { limit_ = ReadAllLimit(retries); }

bool SecondRead::Start(Finished finished) {
  if (IsRunning()) return false;
  first_ = ImageOf(memory_);
  finished_ = std::move(finished);
  // Started before the send, because OnReply ignores a reply while the timer is stopped.
  deadline_.start(limit_);
  if (protocol::SendReadAll(&sender_) != 1) Finish(SecondReadOutcome::kNotSent);
  return true;
}

void SecondRead::OnReply(int code) {
  if (!IsRunning() || code != protocol::kCodeImage) return;
  if (ImageOf(memory_) == first_) {
    Finish(SecondReadOutcome::kSame);
    return;
  }
  // Which read was damaged is unknown; the first is what the window shows.
  std::memcpy(memory_.image, first_.data(), first_.size());
  Finish(SecondReadOutcome::kDiffers);
}

void SecondRead::OnTimeout(int code) {
  if (IsRunning() && code == protocol::kCodeImage) Finish(SecondReadOutcome::kNoAnswer);
}

void SecondRead::Cancel() {
  deadline_.stop();
  finished_ = {};
}

void SecondRead::Finish(SecondReadOutcome outcome) {
  deadline_.stop();
  // Moved out first, so the callback can start another read or destroy this object.
  Finished finished = std::move(finished_);
  finished_ = {};
  if (finished) finished(outcome);  // last: the read may be gone after this
}

}  // namespace config
