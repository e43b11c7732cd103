#include "sim/frame_codec.h"

#include <algorithm>

namespace sim::frame {

Bytes Build(std::uint8_t letter, const Bytes& payload) {
  // Sized once and filled in place: GCC 12 at -O2 warns falsely on insert after an
  // initializer list (-Warray-bounds).
  Bytes out(4 + payload.size() + 2);
  out[0] = kStart;
  out[1] = 0xDC;
  out[2] = 0x02;
  out[3] = letter;
  std::copy(payload.begin(), payload.end(), out.begin() + 4);
  out[out.size() - 1] = kEnd;
  out[out.size() - 2] = Checksum7(out.data(), out.size());
  return out;
}

Scan ScanRequest(const std::uint8_t* buf, std::size_t n) {
  if (n == 0) return {Scan::kNeedMore, 0};
  if (buf[0] != kStart) return {Scan::kSkip, 1};
  // Judge the preamble as early as it arrives so noise does not hold the line.
  if (n >= 2 && buf[1] != 0xDC) return {Scan::kSkip, 1};
  if (n >= 3 && buf[2] != 0x02) return {Scan::kSkip, 1};
  if (n < 4) return {Scan::kNeedMore, 0};

  std::size_t length = 0;
  switch (buf[3]) {
    case kReadAll: length = 6; break;
    case kRunCommand:
    case kFactoryReset: length = 7; break;
    case kBlockWrite: {
      if (n < 8) return {Scan::kNeedMore, 0};
      const std::size_t count = ReadU16(buf + 6);
      if (count > kMaxWriteCount) return {Scan::kSkip, 1};
      length = 10 + count;
      break;
    }
    default: return {Scan::kSkip, 1};
  }
  if (n < length) return {Scan::kNeedMore, 0};
  if (buf[length - 1] != kEnd) return {Scan::kSkip, 1};
  if (buf[length - 2] != Checksum7(buf, length)) return {Scan::kSkip, 1};
  return {Scan::kMessage, length};
}

}  // namespace sim::frame
