#pragma once
// Frames to and from the controller: F1 DC 02 <command> <payload> <checksum> F2.
// Builders for the four requests the utility sends, and the sender interface that the
// proxy implements to hand a finished frame to its link.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/settings_image.h"

namespace protocol {

inline constexpr std::uint8_t kFrameStart = 0xF1;
inline constexpr std::uint8_t kFrameMark = 0xDC;     // byte 1, checked by the parser
inline constexpr std::uint8_t kFrameVersion = 0x02;  // byte 2, never checked
inline constexpr std::uint8_t kFrameEnd = 0xF2;
inline constexpr std::size_t kShortestFrame = 6;     // no payload

// Request command bytes. The answer's letter is command + 0x40, so its reply code
// (letter - 0x40) equals the command byte.
inline constexpr std::uint8_t kCommandReadAll = 0x03;
inline constexpr std::uint8_t kCommandBlockWrite = 0x14;
inline constexpr std::uint8_t kCommandRunCommand = 0x24;
inline constexpr std::uint8_t kCommandFactoryReset = 0x2F;

inline constexpr std::uint8_t kRunCommandFlag = 0x80;       // ORed into the selector
inline constexpr std::uint8_t kFactoryResetPayload = 0x01;

// Reply letters the parser accepts.
inline constexpr std::uint8_t kReplyStatus = 'A';       // 8 status bytes -> info 0-7
inline constexpr std::uint8_t kReplyByte = 'B';         // 1 byte -> image offset 0
inline constexpr std::uint8_t kReplyImage = 'C';        // version, addresses, whole image
inline constexpr std::uint8_t kReplyAddressData = 'D';  // address, count, data -> image
inline constexpr std::uint8_t kReplyR = 'R';
inline constexpr std::uint8_t kReplyS = 'S';
inline constexpr std::uint8_t kReplyBlockWrite = 'T';
inline constexpr std::uint8_t kReplyLowerA = 'a';
inline constexpr std::uint8_t kReplyLowerB = 'b';
inline constexpr std::uint8_t kReplyLowerC = 'c';
inline constexpr std::uint8_t kReplyRunCommand = 'd';
inline constexpr std::uint8_t kReplyFactoryReset = 'o';
inline constexpr std::uint8_t kReplyQ = 'q';
inline constexpr std::uint8_t kReplyLowerR = 'r';
inline constexpr std::uint8_t kReplyLetterOffset = 0x40;

// Reply codes the rest of the program reacts to.
inline constexpr int kCodeStatus = 1;
inline constexpr int kCodeByte = 2;
inline constexpr int kCodeImage = 3;
inline constexpr int kCodeAddressData = 4;
inline constexpr int kCodeBlockWrite = 20;
inline constexpr int kCodeRunCommand = 36;
inline constexpr int kCodeFactoryReset = 47;

inline constexpr int kRequestWaitMs = 1000;
inline constexpr int kDefaultWait = -1;  // block write: (N + 10) * 20 ms
inline constexpr std::size_t kMaxFrameSize = 1024;
inline constexpr std::size_t kMaxBlockWriteCount = kMaxFrameSize - 10;

// A finished request: the frame, how long the link waits for its reply (0: not at all)
// and the reply code it waits for.
struct Request {
  std::vector<std::uint8_t> frame;
  int wait_ms;
  int awaited_code;
};

// Sum of bytes 1 .. n-3, AND 0x7F. `frame` holds at least 3 bytes.
std::uint8_t Checksum(const std::uint8_t* frame, std::size_t n);

// (N + 10) * 20 ms: the time the controller needs to take a write of N bytes.
int DefaultBlockWriteWait(std::size_t count);

Request BuildReadAll();
Request BuildRunCommand(std::uint8_t selector);
Request BuildFactoryReset();
// A wait of kDefaultWait gives DefaultBlockWriteWait(count); any other wait stands as given.
// None when count exceeds kMaxBlockWriteCount.
std::optional<Request> BuildBlockWrite(std::uint16_t address, const std::uint8_t* data,
                                       std::size_t count, int wait_ms = kDefaultWait);
// A block write of `count` image bytes from `offset`, addressed through the block whose
// first byte is at `block_offset`. None unless `block_offset` starts a block and the run
// lies inside that block, so a write never leaves its block or the image.
std::optional<Request> BuildImageRange(const ControllerMemory& memory, int offset,
                                       int block_offset, std::size_t count,
                                       int wait_ms = kDefaultWait);

// Where a block-write frame writes: its address and byte count; none for any other frame.
struct WriteTarget {
  std::uint16_t address;
  std::uint16_t count;
};
std::optional<WriteTarget> BlockWriteTarget(const std::uint8_t* frame, std::size_t n);

// Implemented by the proxy: queue a frame on the active link. Returns the link's answer
// (1 accepted for sending), 0 with no link.
class FrameSender {
 public:
  virtual ~FrameSender() = default;
  virtual int SendFrame(const std::uint8_t* frame, std::size_t length, int wait_ms,
                        int awaited_code) = 0;
};

// Build and hand to `sender`. Each returns what the sender returns; 0 with no sender or
// when the request cannot be built.
int SendRequest(FrameSender* sender, const Request& request);
int SendReadAll(FrameSender* sender);
int SendBlockWrite(FrameSender* sender, std::uint16_t address, const std::uint8_t* data,
                   std::size_t count, int wait_ms = kDefaultWait);
int SendImageRange(FrameSender* sender, const ControllerMemory& memory, int offset,
                   int block_offset, std::size_t count, int wait_ms = kDefaultWait);
int SendRunCommand(FrameSender* sender, std::uint8_t selector);
int SendFactoryReset(FrameSender* sender);

}  // namespace protocol
