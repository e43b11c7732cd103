/*
 * Walks the bytes once from the front, letting parse size each reply and take judge it, and
 * reports how far it got.
 */
#include "serial/frame_cutter.h"

#include "protocol/frame.h"

namespace serial {

CutResult CutReplies(const std::uint8_t* bytes, std::size_t size, const ReplyParser& parse, const ReplyTaker& take) {
  CutResult cut;
  while (cut.used < size) {
    if (bytes[cut.used] != protocol::kFrameStart) {
      ++cut.used;
      continue;
    }
    const protocol::ParseResult parsed = parse(bytes + cut.used, size - cut.used);
    if (parsed.result == 0) {
      cut.reply_begun = true;
      return cut;
    }
    const std::uint8_t* reply = bytes + cut.used;
    cut.used += parsed.result;
    // A result of 1 drops a lone byte without calling take.
    if (parsed.result > 1 && !take(parsed, reply)) return cut;
  }
  return cut;
}

}  // namespace serial
