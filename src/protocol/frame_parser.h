#pragma once
// Recognises one controller reply at the head of a receive buffer and stores its data.
#include <cstddef>
#include <cstdint>

#include "protocol/settings_image.h"

namespace protocol {

struct ParseResult {
  // 0: incomplete, wait for more bytes and consume nothing; 1: no frame starts here, drop
  // one byte; n > 1: a reply of n bytes was accepted, drop n after handling it.
  std::size_t result;
  int reply_code;  // letter - 0x40 of an accepted reply, else 0
};

// A 'D' or 'T' reply carries at most one block's worth of bytes; a larger count is no reply.
inline constexpr std::size_t kMaxAddressDataCount = 206;

// Reads only buf[0 .. count-1] and writes only `into`. Accepted replies store their data
// ('A' status, 'B' pad options, 'C' info and whole image, 'D' the run it addresses, cut
// at the end of its block) and are traced when "/debug" is on.
ParseResult ParseFrame(const std::uint8_t* buf, std::size_t count, ControllerMemory& into);
// The same judgement, storing and tracing nothing: whether a reply is there, and which.
ParseResult RecogniseFrame(const std::uint8_t* buf, std::size_t count);

}  // namespace protocol
