/*
 * Builds the request frames for the controller and hands them to a FrameSender. The Build
 * functions wrap a payload with Frame and pair it with a wait time and the code to await. The Send
 * functions build and send in one step, and return 0 without a sender or when the request is
 * refused. BuildImageRange turns an image offset into a controller address and then relies on
 * BuildBlockWrite. No state is kept between calls.
 */
#include "protocol/frame.h"

#include <algorithm>

namespace protocol {

namespace {

// Header, payload, checksum and end byte around a command.
std::vector<std::uint8_t> Frame(std::uint8_t command, const std::vector<std::uint8_t>& payload) {
  // kShortestFrame has to cover the four leading bytes, the checksum and the end byte, since the
  // last two places are filled from the back.
  std::vector<std::uint8_t> frame(payload.size() + kShortestFrame);
  frame[0] = kFrameStart;
  frame[1] = kFrameMark;
  frame[2] = kFrameVersion;
  frame[3] = command;
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  // Must follow the payload copy, because the sum covers the payload. The end byte isn't summed
  // and can come after.
  frame[frame.size() - 2] = Checksum(frame.data(), frame.size());
  frame[frame.size() - 1] = kFrameEnd;
  return frame;
}

}  // namespace

std::uint8_t Checksum(const std::uint8_t* frame, std::size_t n) {
  unsigned sum = 0;
  // Leaves out the start byte and the last two: a 7-byte frame sums indexes 1 to 4. Writing `i + 2
  // < n` avoids the wrap that `n - 2` would have for a tiny n.
  for (std::size_t i = 1; i + 2 < n; ++i) sum += frame[i];
  return static_cast<std::uint8_t>(sum & 0x7F);
}

// A 20-byte write waits (20 + 10) * 20 = 600 ms.
int DefaultBlockWriteWait(std::size_t count) { return static_cast<int>(count + 10) * 20; }

Request BuildReadAll() {
  return {Frame(kCommandReadAll, {}), kRequestWaitMs, kCommandReadAll};
}

Request BuildRunCommand(std::uint8_t selector) {
  const auto payload = static_cast<std::uint8_t>(selector | kRunCommandFlag);
  return {Frame(kCommandRunCommand, {payload}), kRequestWaitMs, kCommandRunCommand};
}

Request BuildFactoryReset() {
  return {Frame(kCommandFactoryReset, {kFactoryResetPayload}), kRequestWaitMs,
          kCommandFactoryReset};
}

std::optional<Request> BuildBlockWrite(std::uint16_t address, const std::uint8_t* data,
                                       std::size_t count, int wait_ms) {
  // A null pointer is accepted only for an empty write.
  if (count > kMaxBlockWriteCount || (data == nullptr && count != 0)) return std::nullopt;
  // Address and count go low byte first: address 0x126 is sent as 26 01, a count of 20 as 14 00.
  std::vector<std::uint8_t> payload = {
      static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8),
      static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
  if (count != 0) payload.insert(payload.end(), data, data + count);
  const int wait = wait_ms == kDefaultWait ? DefaultBlockWriteWait(count) : wait_ms;
  return Request{Frame(kCommandBlockWrite, payload), wait, kCommandBlockWrite};
}

std::optional<Request> BuildImageRange(const ControllerMemory& memory, int offset,
                                       int block_offset, std::size_t count, int wait_ms) {
  const int base = BaseAddressOfBlock(block_offset);
  // Tested first because the block pointer is used right after it.
  if (base < 0) return std::nullopt;
  const ImageBlock* block = BlockOfOffset(block_offset);
  // The count is later compared with the room left, not added to the offset, so a huge count can't
  // overflow. An offset 10 bytes before the end allows at most 10.
  const int block_end = block->first_offset + block->size;
  // Even an empty run must start inside its block: its address would name another one.
  if (offset < block_offset || offset >= block_end ||
      count > static_cast<std::size_t>(block_end - offset)) {
    return std::nullopt;
  }
  // Within a block, addresses and image offsets advance together, byte for byte.
  const auto address = static_cast<std::uint16_t>(base + (offset - block_offset));
  return BuildBlockWrite(address, memory.image + offset, count, wait_ms);
}

std::optional<WriteTarget> BlockWriteTarget(const std::uint8_t* frame, std::size_t n) {
  constexpr std::size_t kHeader = 8;  // start, mark, version, command, address, count
  // The length test comes before the frame's bytes are read, so indexes up to 7 exist.
  if (frame == nullptr || n < kHeader + 2 || frame[0] != kFrameStart || frame[3] != kCommandBlockWrite) {
    return std::nullopt;
  }
  // Reverses the byte order of BuildBlockWrite: 26 01 gives 0x126.
  return WriteTarget{static_cast<std::uint16_t>(frame[4] | frame[5] << 8),
                     static_cast<std::uint16_t>(frame[6] | frame[7] << 8)};
}

int SendRequest(FrameSender* sender, const Request& request) {
  if (sender == nullptr) return 0;
  return sender->SendFrame(request.frame.data(), request.frame.size(), request.wait_ms,
                           request.awaited_code);
}

int SendReadAll(FrameSender* sender) {
  return sender == nullptr ? 0 : SendRequest(sender, BuildReadAll());
}

int SendBlockWrite(FrameSender* sender, std::uint16_t address, const std::uint8_t* data,
                   std::size_t count, int wait_ms) {
  if (sender == nullptr) return 0;
  const std::optional<Request> request = BuildBlockWrite(address, data, count, wait_ms);
  // A refused write returns 0, the same as having no sender.
  return request ? SendRequest(sender, *request) : 0;
}

int SendImageRange(FrameSender* sender, const ControllerMemory& memory, int offset,
                   int block_offset, std::size_t count, int wait_ms) {
  if (sender == nullptr) return 0;
  const std::optional<Request> request =
      BuildImageRange(memory, offset, block_offset, count, wait_ms);
  return request ? SendRequest(sender, *request) : 0;
}

int SendRunCommand(FrameSender* sender, std::uint8_t selector) {
  // SendRequest would return 0 for a null sender too; testing here saves building the frame.
  return sender == nullptr ? 0 : SendRequest(sender, BuildRunCommand(selector));
}

int SendFactoryReset(FrameSender* sender) {
  return sender == nullptr ? 0 : SendRequest(sender, BuildFactoryReset());
}

}  // namespace protocol
