#pragma once
// Cuts received serial bytes into controller replies, for the link and the port probe
// alike: bytes before a frame start go one at a time, each complete reply is handed on in
// turn, and a reply still coming waits for the next read.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "protocol/frame_parser.h"

namespace serial {

struct CutResult {
  std::size_t used = 0;      // bytes taken from the front: junk and whole replies
  bool reply_begun = false;  // what is left starts a reply that is still coming
};

// Recognises one reply at the front of the bytes (the proxy's parser, or the frame
// parser on scratch memory).
using ReplyParser = std::function<protocol::ParseResult(const std::uint8_t* bytes, std::size_t size)>;
// Sees each accepted reply and its bytes; false stops the cutting after this reply.
using ReplyTaker = std::function<bool(const protocol::ParseResult& parsed, const std::uint8_t* reply)>;

CutResult CutReplies(const std::uint8_t* bytes, std::size_t size, const ReplyParser& parse, const ReplyTaker& take);

}  // namespace serial
