#pragma once
// Which reply answers which request. A reply releases a waiting request only when its
// code is the awaited one and, for a block write, when it does not name another block
// address: the controller echoes the address of the write in bytes 4-5 of its 'T' reply
// (our assumption; the frame layout leaves those bytes unused), so a late or duplicated
// acknowledgement of one write can never stand for the next.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace protocol {

struct AwaitedReply {
  std::uint32_t code = 0;                // 0: nothing awaited
  std::optional<std::uint16_t> address;  // a block write's address
};

// What the request `frame` waits for when it awaits `code`.
AwaitedReply AwaitedReplyOf(const std::uint8_t* frame, std::size_t n, std::uint32_t code);

// The block address a reply names: bytes 4-5 of a block-write reply long enough to carry
// them, none for any other reply.
std::optional<std::uint16_t> EchoedBlockAddress(const std::uint8_t* reply, std::size_t n);

// True when a reply of `code` naming `echoed` answers `awaited`; a reply naming no block
// address is taken by its code alone.
bool Answers(const AwaitedReply& awaited, std::uint32_t code, std::optional<std::uint16_t> echoed);

// A block write's acknowledgement carries nothing but the acknowledgement: one that
// answers no waiting write is stale and is dropped, so that it cannot pass for the answer
// to another write. Other replies carry their data and are always taken.
bool IsStaleUnlessAwaited(std::uint32_t code);

// Requests that may be sent again when their reply does not come: reading and writing
// the same bytes twice does no harm. Run commands and factory resets act each time.
bool IsRepeatable(const std::uint8_t* frame, std::size_t n);

// How much longer than one wait a read or block write may take when the link sends it
// again up to `retries` times: the longest block write's wait for each repeat.
int RepeatSlackMs(std::uint32_t retries);

}  // namespace protocol
