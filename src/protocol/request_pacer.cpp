#include "protocol/request_pacer.h"

namespace protocol {

void RequestPacer::ArmFrame(const std::uint8_t* frame, std::size_t n, std::uint32_t code, bool last_attempt) {
  plain_code_ = 0;
  frame_in_flight_ = true;
  in_flight_write_ = BlockWriteTarget(frame, n);
  matcher_.Await(frame, n, code);
  last_attempt_ = last_attempt;
}

void RequestPacer::ArmPlain(std::uint32_t code, bool last_attempt) {
  plain_code_ = code;
  frame_in_flight_ = false;
  in_flight_write_.reset();
  last_attempt_ = last_attempt;
}

ReplyMatcher::Verdict RequestPacer::TakeFrameReply(std::uint32_t code, const std::uint8_t* reply, std::size_t n) {
  // While a plain message is in flight the matcher waits for nothing, so a frame's reply
  // is judged only as unasked or stale.
  const auto verdict = matcher_.Take(code, reply, n);
  if (verdict == ReplyMatcher::Verdict::kAnswers) frame_in_flight_ = false;
  return verdict;
}

bool RequestPacer::TakePlainReply(std::uint32_t code) {
  if (plain_code_ == 0 || code != plain_code_) return false;
  plain_code_ = 0;
  return true;
}

std::optional<RequestEnd> RequestPacer::Release() {
  if (!frame_in_flight_) return std::nullopt;
  frame_in_flight_ = false;
  const std::uint32_t code = matcher_.AwaitedCode();
  matcher_.Release();
  return RequestEnd{RequestOutcome::kReleasedUnconfirmed, code, std::nullopt};
}

std::optional<RequestEnd> RequestPacer::Expire(Clock::time_point now) {
  if (!last_attempt_) return std::nullopt;
  if (plain_code_ != 0) {
    plain_code_ = 0;  // the link's own messages end quietly: the link keeps itself up
    return std::nullopt;
  }
  if (!frame_in_flight_) return std::nullopt;
  frame_in_flight_ = false;
  const std::uint32_t code = matcher_.AwaitedCode();
  // A reply after the time-out was told is stale: the owner has already counted the
  // request as unanswered.
  matcher_.GiveUp(now);
  return RequestEnd{RequestOutcome::kTimedOut, code, in_flight_write_};
}

std::uint32_t RequestPacer::RetriesFor(const std::uint8_t* frame, std::size_t n, std::uint32_t wait_ms,
                                       std::uint32_t retries) {
  return wait_ms > 0 && IsRepeatable(frame, n) ? retries : 0;
}

}  // namespace protocol
