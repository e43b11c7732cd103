#include "protocol/reply_match.h"

#include <algorithm>

#include "protocol/frame.h"
#include "protocol/frame_parser.h"
#include "protocol/settings_image.h"

namespace protocol {

namespace {
// Start, mark, version, letter, address: the shortest reply that names an address.
constexpr std::size_t kAddressEnd = 6;
// A reply also keeps its checksum and end byte after the address.
constexpr std::size_t kShortestAddressedReply = kAddressEnd + 2;
// Enough to tell an old acknowledgement from the current one; the queue is short.
constexpr std::size_t kRecentWrites = 8;

std::optional<std::uint16_t> EchoedAddress(const std::uint8_t* reply, std::size_t n) {
  if (reply == nullptr || n < kShortestAddressedReply || reply[0] != kFrameStart || reply[3] != kReplyBlockWrite)
    return std::nullopt;
  return static_cast<std::uint16_t>(reply[4] | reply[5] << 8);
}

// The block an address lies in, by its first image offset; the address itself outside.
std::uint16_t BlockOf(std::uint16_t address) {
  const auto offset = OffsetOfAddress(address);
  const ImageBlock* block = offset ? BlockOfOffset(*offset) : nullptr;
  return block != nullptr ? static_cast<std::uint16_t>(block->first_offset) : address;
}

std::optional<std::uint16_t> WriteAddressOf(const std::uint8_t* frame, std::size_t n) {
  if (const auto target = BlockWriteTarget(frame, n)) return target->address;
  return std::nullopt;
}
}  // namespace

void ReplyMatcher::Await(const std::uint8_t* frame, std::size_t n, std::uint32_t code) {
  awaited_code_ = code;
  awaited_write_ = WriteAddressOf(frame, n);
}

void ReplyMatcher::SentWithoutWait(const std::uint8_t* frame, std::size_t n, Clock::time_point now) {
  awaited_code_ = 0;
  awaited_write_ = WriteAddressOf(frame, n);
  if (n > 3 && frame[0] == kFrameStart) Stale(frame[3], now);
  EndRequest();
}

void ReplyMatcher::GiveUp(Clock::time_point now) {
  if (awaited_code_ != 0) Stale(awaited_code_, now);
  EndRequest();
}

void ReplyMatcher::Release() { EndRequest(); }

void ReplyMatcher::Stale(std::uint32_t code, Clock::time_point now) {
  stale_code_ = code;
  stale_since_ = now;
}

void ReplyMatcher::EndRequest() {
  if (awaited_write_) {
    recent_writes_.push_back(*awaited_write_);
    if (recent_writes_.size() > kRecentWrites) recent_writes_.pop_front();
  }
  awaited_code_ = 0;
  awaited_write_.reset();
}

ReplyMatcher::Verdict ReplyMatcher::Take(std::uint32_t code, const std::uint8_t* reply, std::size_t n) {
  if (awaited_code_ != 0 && code == awaited_code_) {
    if (awaited_write_ && code == static_cast<std::uint32_t>(kCodeBlockWrite) &&
        !TakeWriteReply(EchoedAddress(reply, n)))
      return Verdict::kStale;
    // A repeat of this request may still bring its answer: only another code is stale.
    if (stale_code_ == code) stale_code_ = 0;
    EndRequest();
    return Verdict::kAnswers;
  }
  if (code == stale_code_ || code == static_cast<std::uint32_t>(kCodeBlockWrite)) return Verdict::kStale;
  return Verdict::kUnasked;
}

bool ReplyMatcher::TakeWriteReply(std::optional<std::uint16_t> echoed) {
  const std::uint16_t address = *awaited_write_;
  if (echo_trusted_) {
    if (echoed == address) return true;
    if (echoed && std::find(recent_writes_.begin(), recent_writes_.end(), *echoed) != recent_writes_.end())
      return false;
    // It named no write we sent: this controller does not echo after all.
    echo_trusted_ = false;
    echoed_blocks_.clear();
    return true;
  }
  if (echoed == address) {
    echoed_blocks_.insert(BlockOf(address));
    echo_trusted_ = echoed_blocks_.size() >= 2;
  } else {
    echoed_blocks_.clear();
  }
  return true;
}

void ReplyMatcher::Heard(Clock::time_point now) { last_heard_ = std::max(last_heard_, now); }

ReplyMatcher::Clock::duration ReplyMatcher::HoldLeft(Clock::time_point now) {
  if (stale_code_ == 0) return Clock::duration::zero();
  const Clock::time_point quiet_from = std::max(stale_since_, last_heard_);
  const Clock::duration quiet_left = quiet_from + kQuiet - now;
  const Clock::duration hold_left = stale_since_ + kLongestHold - now;
  const Clock::duration left = std::min(quiet_left, hold_left);
  if (left <= Clock::duration::zero()) {
    stale_code_ = 0;
    return Clock::duration::zero();
  }
  return left;
}

int RepeatSlackMs(std::uint32_t retries) {
  // No write leaves its block, so none is longer than the largest block.
  const auto hold = std::chrono::duration_cast<std::chrono::milliseconds>(ReplyMatcher::kLongestHold).count();
  return static_cast<int>(retries) * DefaultBlockWriteWait(kMaxAddressDataCount) + static_cast<int>(hold);
}

bool IsRepeatable(const std::uint8_t* frame, std::size_t n) {
  if (frame == nullptr || n < kShortestFrame || frame[0] != kFrameStart) return false;
  return frame[3] == kCommandReadAll || frame[3] == kCommandBlockWrite;
}

}  // namespace protocol
