#pragma once
// The request in flight on a link, for both links: what it awaits, which reply answers it
// (protocol::ReplyMatcher), whether its time-out is told (its last attempt), and how it
// ended. Each link keeps one under its own lock and keeps its own threads and events;
// the rule of what a request's end means lives here only:
//  - answered: its reply came (a reply to an earlier attempt counts);
//  - timed out: the last attempt's wait ran out; a block write may then be unsaved;
//  - released unconfirmed: the controller let it go without an answer (empty DMA message).
// Not thread-safe.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/frame.h"
#include "protocol/reply_match.h"

namespace protocol {

enum class RequestOutcome { kAnswered, kTimedOut, kReleasedUnconfirmed };

struct RequestEnd {
  RequestOutcome outcome;
  std::uint32_t code;                   // the reply code the request awaited
  std::optional<WriteTarget> unsaved;   // a block write that timed out: the controller may not hold it
};

class RequestPacer {
 public:
  using Clock = ReplyMatcher::Clock;

  // A protocol frame goes out awaiting the reply `code`; called again for each attempt.
  void ArmFrame(const std::uint8_t* frame, std::size_t n, std::uint32_t code, bool last_attempt);
  // A link's own message (no protocol frame) goes out awaiting the reply `code`.
  void ArmPlain(std::uint32_t code, bool last_attempt);
  // A frame went out with wait 0: nothing awaits it, its reply would be stale.
  void SentWithoutWait(const std::uint8_t* frame, std::size_t n, Clock::time_point now) {
    matcher_.SentWithoutWait(frame, n, now);
  }

  // A frame's reply of `code`; kAnswers ends the request in flight.
  ReplyMatcher::Verdict TakeFrameReply(std::uint32_t code, const std::uint8_t* reply, std::size_t n);
  // A link's own reply of `code`; true when it answers the plain message in flight.
  bool TakePlainReply(std::uint32_t code);
  // The frame request in flight let go without an answer; its end, or nothing when none waits.
  std::optional<RequestEnd> Release();
  // The wait of the attempt in flight ran out. The end to tell: a frame request whose last
  // attempt it was; nothing for an earlier attempt, an answered one or a plain message.
  std::optional<RequestEnd> Expire(Clock::time_point now);

  void Heard(Clock::time_point now) { matcher_.Heard(now); }
  Clock::duration HoldLeft(Clock::time_point now) { return matcher_.HoldLeft(now); }

  // The code the request in flight awaits; 0 when none does.
  std::uint32_t AwaitedCode() const { return plain_code_ != 0 ? plain_code_ : matcher_.AwaitedCode(); }
  bool Waiting() const { return plain_code_ != 0 || frame_in_flight_; }
  bool LastAttempt() const { return last_attempt_; }

  // How many times a request is sent again when its reply does not come: reads and block
  // writes up to `retries`; run commands, factory resets and waits of 0 go once.
  static std::uint32_t RetriesFor(const std::uint8_t* frame, std::size_t n, std::uint32_t wait_ms,
                                  std::uint32_t retries);

 private:
  ReplyMatcher matcher_;
  std::uint32_t plain_code_ = 0;
  bool frame_in_flight_ = false;  // also one whose bytes name no code: a release still ends it
  std::optional<WriteTarget> in_flight_write_;
  bool last_attempt_ = true;
};

}  // namespace protocol
