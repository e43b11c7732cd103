/*
 * Judges whether the bytes at the head of a receive buffer form a complete controller reply and
 * copies an accepted reply's payload into the controller memory. RecogniseFrame makes the
 * judgement, taking the expected length from a table indexed by the reply letter. ParseFrame runs
 * it first, and only on acceptance stores the payload and traces the frame, so the storing code
 * can rely on the length already checked.
 */
#include "protocol/frame_parser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/trace.h"
#include "protocol/frame.h"

namespace protocol {

namespace {

platform::TraceChannel g_trace;

// Frame length of each reply letter: fixed, or worked out from the count in bytes 6-7.
constexpr int kNotAReply = 0;
constexpr int kCountedDataReply = -1;  // 'D': 10 + count
constexpr int kCountedBlankReply = -2; // 'T': 6 + count

constexpr std::size_t kStatusReplySize = 14;
constexpr std::size_t kByteReplySize = 7;
// The 4 is start, mark, version and letter; the 2 is checksum and end byte.
constexpr std::size_t kImageReplySize = 4 + kInfoFirmwareVersionSize + kInfoNetworkSize + kImageSize + 2;
static_assert(kImageReplySize == 467);

constexpr std::array<int, 256> MakeReplyLengths() {
  // Zero-filled, so a letter not set below stays kNotAReply.
  std::array<int, 256> lengths{};
  lengths[kReplyStatus] = kStatusReplySize;
  lengths[kReplyByte] = kByteReplySize;
  lengths[kReplyImage] = kImageReplySize;
  lengths[kReplyAddressData] = kCountedDataReply;
  lengths[kReplyBlockWrite] = kCountedBlankReply;
  for (std::uint8_t letter : {kReplyR, kReplyS, kReplyLowerA, kReplyLowerB, kReplyLowerC,
                              kReplyRunCommand, kReplyFactoryReset, kReplyQ, kReplyLowerR}) {
    lengths[letter] = kShortestFrame;
  }
  return lengths;
}
constexpr std::array<int, 256> kReplyLengths = MakeReplyLengths();

// Ties the count bound to the block table at compile time: were a block to outgrow it, a reply
// carrying that whole block would be refused.
constexpr bool CountBoundIsLargestBlock() {
  int largest = 0;
  for (const ImageBlock& block : kImageBlocks) largest = block.size > largest ? block.size : largest;
  return static_cast<std::size_t>(largest) == kMaxAddressDataCount;
}
static_assert(CountBoundIsLargestBlock());

constexpr std::size_t kCountedHeader = 8;  // start, mark, version, letter, address, count

// Low byte first: 34 12 gives 0x1234.
std::uint16_t U16At(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void StoreAddressData(const std::uint8_t* frame, ControllerMemory& into) {
  const std::uint16_t address = U16At(frame + 4);
  const std::size_t count = U16At(frame + 6);
  const std::optional<int> offset = OffsetOfAddress(address);
  // The frame still counts as accepted and is consumed; it just stores nothing.
  if (!offset) return;
  // Data that would run past the block is dropped: it has no place in the image.
  const ImageBlock* block = BlockOfOffset(*offset);
  // With a block at offset 100 of size 50 and data for offset 140, room is 10, so a count of 20
  // copies 10 bytes.
  const auto room = static_cast<std::size_t>(block->first_offset + block->size - *offset);
  std::memcpy(into.image + *offset, frame + kCountedHeader, std::min(count, room));
}

// Checks no lengths itself, so it must run only on a frame RecogniseFrame accepted. Letters
// without a case change nothing.
void Store(std::uint8_t letter, const std::uint8_t* frame, ControllerMemory& into) {
  switch (letter) {
    case kReplyStatus:
      std::memcpy(into.info + kInfoStatus, frame + 4, kInfoStatusSize);
      break;
    case kReplyByte:
      into.image[kPadOptions] = frame[4];
      break;
    case kReplyImage:
      std::memcpy(into.info + kInfoFirmwareVersion, frame + 4, kInfoFirmwareVersionSize);
      std::memcpy(into.info + kInfoIpAddress, frame + 8, kInfoNetworkSize);
      std::memcpy(into.image, frame + 28, kImageSize);
      break;
    case kReplyAddressData:
      StoreAddressData(frame, into);
      break;
    default:
      break;
  }
}

void TraceReply(int code, const std::uint8_t* frame, std::size_t n) {
  if (g_trace.Printf("COrvaneProc::RxD [0x%.2X][%.3d] >>", code, static_cast<int>(n)) != 1) {
    return;
  }
  for (std::size_t i = 0; i < n; ++i) g_trace.Printf(" %.2X", frame[i]);
  g_trace.Printf("\n");
}

}  // namespace

ParseResult RecogniseFrame(const std::uint8_t* buf, std::size_t count) {
  constexpr ParseResult kIncomplete{0, 0};
  constexpr ParseResult kNoFrame{1, 0};
  if (count == 0) return kIncomplete;
  // Tested before the length, so a stray byte is dropped at once instead of waiting for five more.
  if (buf[0] != kFrameStart) return kNoFrame;
  if (count < kShortestFrame) return kIncomplete;
  if (buf[1] != kFrameMark) return kNoFrame;

  const std::uint8_t letter = buf[3];
  const int length = kReplyLengths[letter];
  if (length == kNotAReply) return kNoFrame;

  // A negative marker turns into a huge value here, which the branch below replaces before n is
  // used.
  std::size_t n = static_cast<std::size_t>(length);
  if (length < 0) {
    if (count < kCountedHeader) return kIncomplete;
    const std::size_t data_count = U16At(buf + 6);
    // No reply carries more than a block: a larger count is a damaged header, and
    // waiting for its bytes would hold up every reply behind it.
    if (data_count > kMaxAddressDataCount) return kNoFrame;
    // A 'D' reply with count 3 is 13 bytes: 8 of header, 3 of data, checksum and end byte.
    n = (length == kCountedDataReply ? 10 : 6) + data_count;
  }
  if (count < n) return kIncomplete;
  if (buf[n - 1] != kFrameEnd) return kNoFrame;
  if (buf[n - 2] != Checksum(buf, n)) return kNoFrame;
  // 'D' is 0x44, so its code is 4.
  return {n, letter - kReplyLetterOffset};
}

ParseResult ParseFrame(const std::uint8_t* buf, std::size_t count, ControllerMemory& into) {
  const ParseResult recognised = RecogniseFrame(buf, count);
  if (recognised.result <= 1) return recognised;
  Store(buf[3], buf, into);
  TraceReply(recognised.reply_code, buf, recognised.result);
  return recognised;
}

}  // namespace protocol
