#include "protocol/reply_match.h"

#include "protocol/frame.h"
#include "protocol/frame_parser.h"

namespace protocol {

namespace {
// Start, mark, version, letter, address: the shortest reply that names an address.
constexpr std::size_t kAddressEnd = 6;
// A reply also keeps its checksum and end byte after the address.
constexpr std::size_t kShortestAddressedReply = kAddressEnd + 2;
}  // namespace

AwaitedReply AwaitedReplyOf(const std::uint8_t* frame, std::size_t n, std::uint32_t code) {
  AwaitedReply awaited{code, std::nullopt};
  if (const auto target = BlockWriteTarget(frame, n)) awaited.address = target->address;
  return awaited;
}

std::optional<std::uint16_t> EchoedBlockAddress(const std::uint8_t* reply, std::size_t n) {
  if (reply == nullptr || n < kShortestAddressedReply || reply[0] != kFrameStart || reply[3] != kReplyBlockWrite)
    return std::nullopt;
  return static_cast<std::uint16_t>(reply[4] | reply[5] << 8);
}

bool Answers(const AwaitedReply& awaited, std::uint32_t code, std::optional<std::uint16_t> echoed) {
  if (awaited.code == 0 || code != awaited.code) return false;
  return !awaited.address || !echoed || *awaited.address == *echoed;
}

bool IsStaleUnlessAwaited(std::uint32_t code) {
  return code == static_cast<std::uint32_t>(kCodeBlockWrite);
}

int RepeatSlackMs(std::uint32_t retries) {
  // No write leaves its block, so none is longer than the largest block.
  return static_cast<int>(retries) * DefaultBlockWriteWait(kMaxAddressDataCount);
}

bool IsRepeatable(const std::uint8_t* frame, std::size_t n) {
  if (frame == nullptr || n < kShortestFrame || frame[0] != kFrameStart) return false;
  return frame[3] == kCommandReadAll || frame[3] == kCommandBlockWrite;
}

}  // namespace protocol
