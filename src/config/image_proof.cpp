/*
 * Repeats the read-all until two replies match, giving up after three different ones. Start
 * records the memory as the first reading and requests another; OnReply compares each new reading
 * with all earlier ones and either finishes or asks again. The running deadline is itself the
 * "under way" state, so stopping it ends the proof.
 */
#include "config/image_proof.h"

#include <algorithm>
#include <cstring>

#include "config/read_all_limit.h"

namespace config {

namespace {

// The info bytes before the IP address are left out of the comparison.
constexpr std::size_t kInfoTaken = protocol::kInfoSize - protocol::kInfoIpAddress;
}  // namespace

Reading ReadingOf(const protocol::ControllerMemory& memory) {
  Reading reading{};
  std::memcpy(reading.data(), memory.image, protocol::kImageSize);
  std::memcpy(reading.data() + protocol::kImageSize, memory.info + protocol::kInfoIpAddress, kInfoTaken);
  return reading;
}

ImageProof::ImageProof(protocol::FrameSender& sender, protocol::ControllerMemory& memory)
    : sender_(sender), memory_(memory), limit_(ReadAllLimit(2)) {
  deadline_.setSingleShot(true);
  QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] { Finish(ProofOutcome::kNoAnswer); });
}

void ImageProof::SetRetries(std::uint32_t retries) { limit_ = ReadAllLimit(retries); }

bool ImageProof::Start(Finished finished) {
  if (IsRunning()) return false;
  readings_.assign(1, ReadingOf(memory_));
  reads_ = 1;
  finished_ = std::move(finished);
  SendRead();
  return true;
}

void ImageProof::SendRead() {
  // Started before the send, so Finish always has a running deadline to stop, even when the
  // request is refused at once.
  deadline_.start(limit_);
  if (protocol::SendReadAll(&sender_) != 1) Finish(ProofOutcome::kNotSent);
}

void ImageProof::OnReply(int code) {
  if (!IsRunning() || code != protocol::kCodeImage) return;
  ++reads_;
  const Reading latest = ReadingOf(memory_);
  const auto agreeing = std::find(readings_.begin(), readings_.end(), latest);
  if (agreeing != readings_.end()) {
    Finish(ProofOutcome::kProven);  // the memory holds the reading two replies gave
    return;
  }
  // Reached only when the reading matches no earlier one: a second distinct reading earns one more
  // read, a third ends the proof.
  readings_.push_back(latest);
  if (readings_.size() < 3) {
    SendRead();
    return;
  }
  // Nothing to trust: the caller drops the connection and, with it, the memory.
  Finish(ProofOutcome::kDisagree);
}

void ImageProof::OnTimeout(int code) {
  if (IsRunning() && code == protocol::kCodeImage) Finish(ProofOutcome::kNoAnswer);
}

void ImageProof::Cancel() {
  deadline_.stop();
  finished_ = {};
}

void ImageProof::Finish(ProofOutcome outcome) {
  deadline_.stop();
  Finished finished = std::move(finished_);
  finished_ = {};
  if (finished) finished(outcome);  // last: the proof may be gone after this
}

}  // namespace config
