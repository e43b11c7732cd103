#pragma once
// Which reply answers which request. One request is in flight at a time, so a reply with
// the awaited code answers it; nothing else in a reply is relied on, since the frame
// layout leaves a block write's acknowledgement bytes 4-7 unused. Late and duplicated
// replies are kept out by timing:
//  - once a request is over without its answer (its wait ran out, or it was sent with
//    wait 0), replies of its code are stale until the line has been quiet for a short
//    while, and the next request waits for that quiet (never longer than a bound);
//  - a block write's acknowledgement that answers nothing is always stale: it carries
//    nothing but the acknowledgement.
// A controller that has shown, on this connection, that it echoes each write's address
// in bytes 4-5 (writes to two different blocks, every one echoed) is held to it: then an
// acknowledgement naming an earlier write's address is stale. One naming no recent write
// ends that belief and counts by its code again.
// Not thread-safe: each link keeps one under its own lock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>

namespace protocol {

class ReplyMatcher {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the line must be quiet before stale replies are no longer expected.
  static constexpr std::chrono::milliseconds kQuiet{150};
  // The longest the next request is held back for that quiet (a noisy line never is).
  static constexpr std::chrono::milliseconds kLongestHold{1000};

  enum class Verdict {
    kAnswers,  // the reply to the request in flight, which is now over
    kStale,    // late or duplicated: drop it
    kUnasked,  // nobody waits for it, but it carries its own data (a status, an image)
  };

  // The request `frame` goes out and waits for the reply `code`. Called again for each
  // repeat of the same request: a reply to an earlier attempt still answers it.
  void Await(const std::uint8_t* frame, std::size_t n, std::uint32_t code);
  // The request `frame` went out with wait 0: nothing waits, its reply would be stale.
  void SentWithoutWait(const std::uint8_t* frame, std::size_t n, Clock::time_point now);
  // The request in flight is over without its answer: the last wait ran out.
  void GiveUp(Clock::time_point now);
  // The request in flight was released without an answer (an empty DMA message).
  void Release();

  // What to do with a reply of `code` (reply: its whole frame).
  Verdict Take(std::uint32_t code, const std::uint8_t* reply, std::size_t n);
  // Bytes arrived on the line (any bytes: noise keeps it from being quiet).
  void Heard(Clock::time_point now);

  // How long the next request must still wait for stale replies to have passed; zero
  // once it may go (the stale code is then forgotten).
  Clock::duration HoldLeft(Clock::time_point now);

  std::uint32_t AwaitedCode() const { return awaited_code_; }
  bool TrustsEchoedAddresses() const { return echo_trusted_; }

 private:
  void EndRequest();
  void Stale(std::uint32_t code, Clock::time_point now);
  bool TakeWriteReply(std::optional<std::uint16_t> echoed);

  std::uint32_t awaited_code_ = 0;
  std::optional<std::uint16_t> awaited_write_;  // the address of the write in flight
  std::uint32_t stale_code_ = 0;
  Clock::time_point stale_since_{};
  Clock::time_point last_heard_{};
  // Writes sent before the one in flight, newest last.
  std::deque<std::uint16_t> recent_writes_;
  // Blocks whose writes the controller has echoed, since it last did not.
  std::set<std::uint16_t> echoed_blocks_;
  bool echo_trusted_ = false;
};

// Requests that may be sent again when their reply does not come: reading and writing
// the same bytes twice does no harm. Run commands and factory resets act each time.
bool IsRepeatable(const std::uint8_t* frame, std::size_t n);

// How much longer than one wait a read or block write may take when the link sends it
// again up to `retries` times: the longest block write's wait for each repeat, and the
// hold for stale replies before it.
int RepeatSlackMs(std::uint32_t retries);

}  // namespace protocol
