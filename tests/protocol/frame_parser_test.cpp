/*
 * Feeds byte buffers to ParseFrame and checks its answer, the memory it fills and the trace it
 * writes. ParseFrame judges the head of the buffer: result 0 asks for more bytes, 1 means that no
 * reply starts here, and a larger value is the length of the accepted frame. The helpers build
 * whole frames, which the cases then cut or extend. The trace tests also depend on the platform's
 * command line and trace sink, which their fixture sets before parsing and resets afterwards.
 */
#include "protocol/frame_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/options.h"
#include "platform/trace.h"
#include "protocol/reply_builder.h"

namespace protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::AddressData;
using testing::Reply;

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Prefix(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

// The payload is 4 + 20 + 437 = 461 bytes, 467 with the frame around it. Steps of 7 modulo 256
// repeat after 256 bytes, so data copied from a slightly wrong offset differs.
Bytes ImageReply() {
  Bytes payload(4 + 20 + kImageSize);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return Reply(kReplyImage, payload);
}

Bytes TReply(std::uint16_t count_field) {
  // 'T' is 6 + the u16 in bytes 6-7 long; build it by hand to place that count.
  Bytes frame(6 + count_field, 0);
  frame[0] = 0xF1;
  frame[1] = 0xDC;
  frame[2] = 0x02;
  frame[3] = 'T';
  // Count 0 gives a 6-byte frame without room for the field, so the caller appends bytes 6 and 7.
  // For counts 2 and 3 the trailer would overwrite the field; from 4 on they do not overlap.
  if (frame.size() >= 8) {
    frame[6] = static_cast<std::uint8_t>(count_field);
    frame[7] = static_cast<std::uint8_t>(count_field >> 8);
  }
  frame[frame.size() - 1] = 0xF2;
  frame[frame.size() - 2] = Checksum(frame.data(), frame.size());
  return frame;
}

struct ResultCase {
  const char* name;
  Bytes bytes;
  std::size_t result;
  // The reply letter minus 0x40: 'o' is 0x6F, giving 0x2F = 47. It is 0 when no reply is accepted.
  int code;
};

TEST(FrameParser, RecognisesRepliesAtTheHeadOfTheBuffer) {
  const Bytes o = {0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF2};
  const Bytes image = ImageReply();
  const Bytes trailer = {0xF1, 0xDC};
  // A 'T' of count 0 is 6 bytes long but is judged once bytes 6 and 7 are there, and those two
  // stay unconsumed. A 'D' frame is 10 bytes plus its data. A count above 206 gives 1 rather than
  // 0, so the reader does not wait for data that no block can hold.
  const ResultCase cases[] = {
      {"empty", {}, 0, 0},
      {"five bytes of a reply", Prefix(o, 5), 0, 0},
      {"'o' reply", o, 6, 47},
      {"reply followed by more bytes", Concat(o, trailer), 6, 47},
      {"wrong checksum", {0xF1, 0xDC, 0x02, 0x6F, 0x5D, 0xF2}, 1, 0},
      {"missing end byte", {0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF3}, 1, 0},
      {"second byte not DC", {0xF1, 0xDD, 0x02, 0x6F, 0x4D, 0xF2}, 1, 0},
      {"not at a start byte", {0xF2, 0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF2}, 1, 0},
      {"own read-all echoed", {0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2}, 1, 0},
      {"letter 'E' is no reply", Reply('E'), 1, 0},
      {"byte 2 is not examined", Reply('o', {}, 0x77), 6, 47},
      {"status", Reply('A', Bytes(8, 0)), 14, 1},
      {"byte", Reply('B', {0x01}), 7, 2},
      {"image one byte short", Prefix(image, 466), 0, 0},
      {"image", image, 467, 3},
      {"'R'", Reply('R'), 6, 18},
      {"'d'", Reply('d'), 6, 36},
      {"'r'", Reply('r'), 6, 50},
      {"'T' not judged before 8 bytes", Prefix(TReply(0), 6), 0, 0},
      {"'T' of count 0 once 8 bytes are there", Concat(TReply(0), {0, 0}), 6, 20},
      {"'T' of count 5 short", Prefix(TReply(5), 10), 0, 0},
      {"'T' of count 5", TReply(5), 11, 20},
      {"'T' of count 206, the largest block", TReply(206), 212, 20},
      {"'T' with more bytes than any block", {0xF1, 0xDC, 0x02, 'T', 0x00, 0x01, 207, 0x00}, 1, 0},
      {"'T' with a huge count", {0xF1, 0xDC, 0x02, 'T', 0x00, 0x01, 0xFF, 0xFF}, 1, 0},
      {"'D' not judged before 8 bytes", Prefix(AddressData(0x20, {1, 2}), 7), 0, 0},
      {"'D' short of its data", Prefix(AddressData(0x20, {1, 2}), 11), 0, 0},
      {"'D'", AddressData(0x20, {1, 2}), 12, 4},
      {"'D' with more data than any block", {0xF1, 0xDC, 0x02, 'D', 0x00, 0x01, 207, 0x00}, 1, 0},
      {"'D' with a huge count", {0xF1, 0xDC, 0x02, 'D', 0x00, 0x01, 0xFF, 0xFF}, 1, 0},
  };
  for (const ResultCase& c : cases) {
    ControllerMemory memory{};
    // For the empty case data() may be null, so the size has to be checked before a byte is read.
    const ParseResult parsed = ParseFrame(c.bytes.data(), c.bytes.size(), memory);
    EXPECT_EQ(parsed.result, c.result) << c.name;
    EXPECT_EQ(parsed.reply_code, c.code) << c.name;
  }
}

TEST(FrameParser, StatusByteAndImageRepliesFillTheirPlaces) {
  ControllerMemory memory{};
  const Bytes status = Reply('A', {1, 2, 3, 4, 5, 6, 7, 0x40});
  ParseFrame(status.data(), status.size(), memory);
  EXPECT_EQ(Bytes(memory.info, memory.info + 8), Bytes({1, 2, 3, 4, 5, 6, 7, 0x40}));

  const Bytes byte = Reply('B', {0xFE});
  ParseFrame(byte.data(), byte.size(), memory);
  EXPECT_EQ(memory.image[kPadOptions], 0xFE);

  const Bytes image = ImageReply();
  ASSERT_EQ(ParseFrame(image.data(), image.size(), memory).result, 467u);
  // The first two payload parts change order in info: frame bytes 4-7 go to 28-31, and bytes 8-27
  // to 8-27. Frame bytes 28-464 are the image, followed by checksum and end byte.
  EXPECT_EQ(Bytes(memory.info + 28, memory.info + 32), Bytes(image.begin() + 4, image.begin() + 8));
  EXPECT_EQ(Bytes(memory.info + 8, memory.info + 28), Bytes(image.begin() + 8, image.begin() + 28));
  EXPECT_EQ(Bytes(memory.image, memory.image + kImageSize),
            Bytes(image.begin() + 28, image.begin() + 465));
  // The image reply carries no status: it stays as the status reply left it.
  EXPECT_EQ(Bytes(memory.info, memory.info + 8), Bytes({1, 2, 3, 4, 5, 6, 7, 0x40}));
}

TEST(FrameParser, AddressDataStoresInsideItsBlockOnly) {
  struct Case {
    const char* name;
    std::uint16_t address;
    Bytes data;
    std::vector<std::pair<int, std::uint8_t>> stored;  // offsets that change
  };
  // Image offsets are not addresses: address 0x105 is offset 45. Of four bytes sent to 0x27, two
  // land at offsets 9 and 10, and the two past the block's end are dropped.
  const Case cases[] = {
      {"screen timings", 0x22, {0x11, 0x22}, {{4, 0x11}, {5, 0x22}}},
      {"projector block", 0x105, {0x33}, {{45, 0x33}}},
      {"last image byte", 0x2BE, {0x44}, {{436, 0x44}}},
      {"no block", 0x50, {0x55, 0x56}, {}},
      {"cut at the end of the motor block", 0x27, {1, 2, 3, 4}, {{9, 1}, {10, 2}}},
      {"cut at the end of the image", 0x2BD, {7, 8, 9}, {{435, 7}, {436, 8}}},
      {"one-byte block", 0x10, {0xAA, 0xBB}, {{0, 0xAA}}},
  };
  for (const Case& c : cases) {
    ControllerMemory memory{};
    const Bytes frame = AddressData(c.address, c.data);
    const ParseResult parsed = ParseFrame(frame.data(), frame.size(), memory);
    // The frame is consumed whole even when some or all of its data is dropped.
    EXPECT_EQ(parsed.result, frame.size()) << c.name;
    EXPECT_EQ(parsed.reply_code, 4) << c.name;
    ControllerMemory expected{};
    for (const auto& [offset, value] : c.stored) expected.image[offset] = value;
    EXPECT_EQ(Bytes(memory.image, memory.image + kImageSize),
              Bytes(expected.image, expected.image + kImageSize))
        << c.name;
    EXPECT_EQ(Bytes(memory.info, memory.info + kInfoSize), Bytes(kInfoSize, 0)) << c.name;
  }
}

class FrameParserTrace : public ::testing::Test {
 protected:
  void StartWith(std::vector<const char*> argv) {
    argv.insert(argv.begin(), "orvane-utility");
    platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    platform::ForgetTraceAnswers();
    platform::SetTraceSink([this](std::string_view text) { captured_ += text; });
  }
  // Runs after a failed assertion too. The sink captures this, so it must be gone before the
  // fixture is destroyed.
  void TearDown() override {
    platform::SetTraceSink({});
    platform::SetCommandLine(0, nullptr);
    platform::ForgetTraceAnswers();
  }
  std::string captured_;
};

TEST_F(FrameParserTrace, AcceptedRepliesAreTracedWithDebug) {
  StartWith({"/debug"});
  ControllerMemory memory{};
  const Bytes stream = {0xF1, 0xDC, 0x02, 0x6F, 0x5D, 0xF2,   // damaged: not traced
                        0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF2};
  // The damaged frame at the head gives no trace although an intact reply follows, because a call
  // does not search ahead.
  ParseFrame(stream.data(), stream.size(), memory);
  ParseFrame(stream.data() + 6, 6, memory);
  EXPECT_EQ(captured_, "COrvaneProc::RxD [0x2F][006] >> F1 DC 02 6F 4D F2\n");

  captured_.clear();
  const Bytes image = ImageReply();
  ParseFrame(image.data(), image.size(), memory);
  EXPECT_EQ(captured_.rfind("COrvaneProc::RxD [0x03][467] >> F1 DC 02 43", 0), 0u);
  // Each byte takes three characters, a space and two hex digits, and the line end one more, so
  // the long frame must be traced uncut.
  EXPECT_EQ(captured_.size(), std::string("COrvaneProc::RxD [0x03][467] >>").size() + 467 * 3 + 1);
}

TEST_F(FrameParserTrace, NothingIsTracedWithoutDebug) {
  // The option has to match whole and with its slash: neither the longer word nor the bare one
  // turns tracing on.
  StartWith({"/debugx", "debug"});
  ControllerMemory memory{};
  const Bytes o = {0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF2};
  EXPECT_EQ(ParseFrame(o.data(), o.size(), memory).result, 6u);
  EXPECT_EQ(captured_, "");
}

}  // namespace
}  // namespace protocol
