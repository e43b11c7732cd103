/*
 * Checks the request frames made for the controller and the rules for sending them. The Send
 * functions hand a finished frame to a FrameSender with a wait time and an awaited code;
 * RecordingSender takes the place of the link and keeps what it is given. The Build functions
 * return a Request that can be inspected without a sender.
 */
#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the frame bytes, so a test can look at them after the sending call has returned.
class RecordingSender : public FrameSender {
 public:
  struct Sent {
    Bytes frame;
    int wait_ms;
    int awaited_code;
  };
  int SendFrame(const std::uint8_t* frame, std::size_t length, int wait_ms,
                int awaited_code) override {
    sent.push_back({Bytes(frame, frame + length), wait_ms, awaited_code});
    return answer;
  }
  std::vector<Sent> sent;
  int answer = 1;
};

TEST(Frames, FixedRequestsAreExactFrames) {
  struct Case {
    const char* name;
    int (*send)(FrameSender*);
    Bytes frame;
    int awaited_code;
  };
  // The byte before 0xF2 is the checksum: for read-all 0xDC + 0x02 + 0x03 = 0xE1, and & 0x7F
  // leaves 0x61. The awaited code equals the code byte of the request: 0x2F is 47, 0x24 is 36.
  const Case cases[] = {
      {"read-all", SendReadAll, {0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2}, 3},
      {"factory reset", SendFactoryReset, {0xF1, 0xDC, 0x02, 0x2F, 0x01, 0x0E, 0xF2}, 47},
      {"power on", [](FrameSender* s) { return SendRunCommand(s, 1); },
       {0xF1, 0xDC, 0x02, 0x24, 0x81, 0x03, 0xF2}, 36},
  };
  for (const Case& c : cases) {
    RecordingSender sender;
    sender.answer = 7;  // whatever the link says comes back unchanged
    EXPECT_EQ(c.send(&sender), 7) << c.name;
    ASSERT_EQ(sender.sent.size(), 1u) << c.name;
    EXPECT_EQ(sender.sent[0].frame, c.frame) << c.name;
    EXPECT_EQ(sender.sent[0].wait_ms, 1000) << c.name;
    EXPECT_EQ(sender.sent[0].awaited_code, c.awaited_code) << c.name;
  }
}

TEST(Frames, NoSenderSendsNothing) {
  const ControllerMemory memory{};
  const std::uint8_t byte = 1;
  EXPECT_EQ(SendReadAll(nullptr), 0);
  EXPECT_EQ(SendFactoryReset(nullptr), 0);
  EXPECT_EQ(SendRunCommand(nullptr, 0), 0);
  EXPECT_EQ(SendBlockWrite(nullptr, 0x10, &byte, 1), 0);
  EXPECT_EQ(SendImageRange(nullptr, memory, 0, kBlockPadOptions, 1), 0);
}

TEST(Frames, ChecksumKeepsSevenBitsOfTheSumAfterTheStartByte) {
  const Bytes frame = {0xF1, 0xDC, 0x02, 0x6F, 0x00, 0xF2};
  // 0xDC + 0x02 + 0x6F = 0x14D, cut to 0x4D. With the end byte counted too the result would be
  // 0x3F, so the sum has to stop before it.
  EXPECT_EQ(Checksum(frame.data(), frame.size()), 0x4D);
  const Bytes carry = {0xF1, 0xFF, 0xFF, 0xFF, 0x00, 0xF2};  // 0x2FD
  EXPECT_EQ(Checksum(carry.data(), carry.size()), 0x7D);
}

TEST(Frames, ImageRangeWritesAFieldAtItsControllerAddress) {
  ControllerMemory memory{};
  memory.image[12] = 0xAB;
  RecordingSender sender;
  // Offset 12 is one byte into the block that starts at offset 11 and address 0x30, hence address
  // 0x31, sent low byte first. The wait of 220 is 11 frame bytes times 20 ms.
  ASSERT_EQ(SendImageRange(&sender, memory, 12, kBlockEthernet, 1), 1);
  ASSERT_EQ(sender.sent.size(), 1u);
  const Bytes& frame = sender.sent[0].frame;
  const Bytes head = {0xF1, 0xDC, 0x02, 0x14, 0x31, 0x00, 0x01, 0x00, 0xAB};
  ASSERT_EQ(frame.size(), 11u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 9), head);
  EXPECT_EQ(frame[9], (0xDC + 0x02 + 0x14 + 0x31 + 0x01 + 0xAB) & 0x7F);
  EXPECT_EQ(frame[10], 0xF2);
  EXPECT_EQ(sender.sent[0].wait_ms, 220);
  EXPECT_EQ(sender.sent[0].awaited_code, 20);
}

TEST(Frames, BlockWriteWaitDefaultsToTwentyMsPerFrameByte) {
  struct Case {
    std::size_t count;
    int wait;
    int expected;
  };
  // A block write adds 10 bytes to its data, so 1 byte gives 11 * 20 = 220 ms and 206 bytes give
  // 216 * 20 = 4320 ms. A wait of -1 asks for this default; 0 and 1000 are taken as they are.
  const Case cases[] = {{1, -1, 220},   {6, -1, 320},  {29, -1, 780}, {191, -1, 4020},
                        {206, -1, 4320}, {29, 0, 0},    {1, 1000, 1000}};
  const Bytes data(206, 0x55);
  for (const Case& c : cases) {
    const std::optional<Request> request = BuildBlockWrite(0x30, data.data(), c.count, c.wait);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->wait_ms, c.expected) << c.count << " " << c.wait;
    EXPECT_EQ(request->frame.size(), c.count + 10);
    EXPECT_EQ(request->frame[6] | (request->frame[7] << 8), static_cast<int>(c.count));
  }
}

TEST(Frames, LargeBlockWriteCarriesLittleEndianAddressAndCount) {
  ControllerMemory memory{};
  for (int i = 0; i < kImageSize; ++i) memory.image[i] = static_cast<std::uint8_t>(i);
  const std::optional<Request> request =
      BuildImageRange(memory, kBlockMonitoring, kBlockMonitoring, 191);
  ASSERT_TRUE(request.has_value());
  const Bytes& frame = request->frame;
  EXPECT_EQ(frame[4], 0x00);
  EXPECT_EQ(frame[5], 0x02);
  EXPECT_EQ(frame[6], 191);
  EXPECT_EQ(frame[7], 0);
  EXPECT_EQ(Bytes(frame.begin() + 8, frame.begin() + 8 + 191),
            Bytes(memory.image + 246, memory.image + kImageSize));
  EXPECT_EQ(frame[199], Checksum(frame.data(), frame.size()));
}

TEST(Frames, ImageRangeOutsideItsBlockIsRefused) {
  const ControllerMemory memory{};
  struct Case {
    int offset;
    int block;
    std::size_t count;
  };
  // The image has 437 bytes, so 246 + 192 = 438 is one too far; 40 + 207 = 247 passes the start of
  // the next block at 246. The start offset must lie inside the block even when the count is 0.
  const Case refused[] = {
      {12, 12, 1},            // not the first byte of a block
      {10, kBlockEthernet, 1},  // before its block
      {11, kBlockMotor, 1},     // past its block
      {246, kBlockMonitoring, 192},  // runs past the image
      {40, kBlockProjector, 207},    // runs into the next block
      {437, kBlockMonitoring, 0},    // empty, but just past the image
      {11, kBlockMotor, 0},          // empty, at the first byte of the next block
  };
  RecordingSender sender;
  for (const Case& c : refused) {
    EXPECT_EQ(SendImageRange(&sender, memory, c.offset, c.block, c.count), 0) << c.offset;
  }
  EXPECT_TRUE(sender.sent.empty());
  // The last byte of a block, and an empty run on it, are inside it.
  EXPECT_TRUE(BuildImageRange(memory, 436, kBlockMonitoring, 1).has_value());
  EXPECT_TRUE(BuildImageRange(memory, 436, kBlockMonitoring, 0).has_value());
}

}  // namespace
}  // namespace protocol
