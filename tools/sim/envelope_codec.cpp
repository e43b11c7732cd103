/*
 * Builds and recognises envelope messages; ScanRequest judges only the head of the buffer and
 * leaves it to the caller to advance and call again.
 */
#include "sim/envelope_codec.h"

#include <algorithm>

namespace sim::envelope {

Bytes Build(std::uint8_t type, const Bytes& body) {
  // Sized once and filled in place: GCC 12 at -O2 warns falsely on insert after an
  // initializer list (-Warray-bounds).
  Bytes out(2 + body.size() + 2);
  out[0] = kStart;
  out[1] = type;
  std::copy(body.begin(), body.end(), out.begin() + 2);
  out[out.size() - 1] = kEnd;
  // Computed after type and body are in place, because it sums them.
  out[out.size() - 2] = Checksum7(out.data(), out.size());
  return out;
}

Bytes BuildDma(std::uint8_t type, const Bytes& frame) {
  Bytes body;
  AppendU16(body, static_cast<std::uint16_t>(frame.size()));
  body.insert(body.end(), frame.begin(), frame.end());
  return Build(type, body);
}

Scan ScanRequest(const std::uint8_t* buf, std::size_t n) {
  if (n == 0) return {Scan::kNeedMore, 0};
  if (buf[0] != kStart) return {Scan::kSkip, 1};
  // Four bytes are the shortest message and also cover the DMA count read below.
  if (n < 4) return {Scan::kNeedMore, 0};
  std::size_t length = 0;
  switch (buf[1]) {
    case kKeepAlive: length = 5; break;
    case kConnection:
    case kDisconnect:
    case kStatus: length = 4; break;
    // A count of 11 gives a message of 17 bytes.
    case kDma: length = 6 + static_cast<std::size_t>(ReadU16(buf + 2)); break;
    default: return {Scan::kSkip, 1};
  }
  if (n < length) return {Scan::kNeedMore, 0};
  // Skips one byte, not the whole length, since a stray start byte may precede a real message.
  if (buf[length - 1] != kEnd) return {Scan::kSkip, 1};
  if (buf[length - 2] != Checksum7(buf, length)) return {Scan::kSkip, 1};
  return {Scan::kMessage, length};
}

}  // namespace sim::envelope
