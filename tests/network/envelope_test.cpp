/*
 * Pins the wire format of network messages, both the builders for outgoing ones and the parser
 * that reads the front of a received byte stream. Helpers seal hand-written heads with their own
 * checksum loop, so those bytes do not depend on the code under test. Parsing answers with a
 * status and a used count by which a reader advances, and the field readers then work on the
 * parsed result. The last test runs that whole loop over one mixed stream.
 */
#include "network/envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace network;
using Bytes = std::vector<std::uint8_t>;

// Seals start, type and body with the checksum and the end byte.
Bytes Message(Bytes head) {
  std::uint8_t sum = 0;
  // The sum starts at index 1 because the start byte is not covered, and only its low 7 bits are
  // sent: the head F3 52 07 gives 59, so the message ends 59 F4.
  for (std::size_t i = 1; i < head.size(); ++i) sum = static_cast<std::uint8_t>(sum + head[i]);
  head.push_back(sum & 0x7F);
  head.push_back(0xF4);
  return head;
}

// The finished message is body_size + 4 bytes long, for start, type, checksum and end byte, so a
// 26-byte body gives 30.
Bytes WithBody(std::uint8_t type, std::size_t body_size, std::uint8_t fill) {
  Bytes head{0xF3, type};
  head.insert(head.end(), body_size, fill);
  return Message(head);
}

TEST(Envelope, BuildsTheOutgoingMessages) {
  EXPECT_EQ(BuildConnectionRequest(), (Bytes{0xF3, 0x13, 0x13, 0xF4}));
  EXPECT_EQ(BuildDisconnectNotice(), (Bytes{0xF3, 0x14, 0x14, 0xF4}));
  EXPECT_EQ(BuildStatusRequest(), (Bytes{0xF3, 0x15, 0x15, 0xF4}));
  EXPECT_EQ(BuildKeepAlive(3), (Bytes{0xF3, 0x12, 0x03, 0x15, 0xF4}));
  EXPECT_EQ(BuildKeepAlive(0x70), (Bytes{0xF3, 0x12, 0x70, 0x02, 0xF4}));  // sum wraps to 7 bits

  // A 6-byte frame travels as a 12-byte DMA request.
  const Bytes frame{0xF1, 0xDC, 0x03, 0x00, 0x5F, 0xF2};
  const Bytes dma = BuildDmaRequest(frame);
  ASSERT_EQ(dma.size(), 12u);
  EXPECT_EQ(Bytes(dma.begin(), dma.begin() + 4), (Bytes{0xF3, 0x1A, 0x06, 0x00}));
  EXPECT_EQ(Bytes(dma.begin() + 4, dma.begin() + 10), frame);
  // The checksum covers nine bytes here: the type, two length bytes and six frame bytes, but not
  // the start byte.
  EXPECT_EQ(dma[10], EnvelopeChecksum(std::span(dma).subspan(1, 9)));
  EXPECT_EQ(dma[11], 0xF4);

  const Bytes long_frame(300, 0xAB);  // length field beyond one byte
  const Bytes long_dma = BuildDmaRequest(long_frame);
  // 300 is 0x012C and the low byte goes first, so 2C comes before 01.
  EXPECT_EQ(long_dma[2], 0x2C);
  EXPECT_EQ(long_dma[3], 0x01);
  EXPECT_TRUE(BuildDmaRequest(Bytes(kMaxDmaFrame + 1, 0)).empty());
}

TEST(Envelope, ParsesTheFrontOfAByteStream) {
  const Bytes connection = WithBody(DEF_ORVANE_TCPMSG_CONNECTION, 26, 0x03);
  Bytes bad_checksum = BuildConnectionRequest();
  // Index 2 is the checksum in this message without a body, so the flip turns the correct 13 into
  // 12 and leaves the rest valid.
  bad_checksum[2] ^= 0x01;
  Bytes bad_end = BuildStatusRequest();
  bad_end[3] = 0xF2;
  const Bytes dma_reply = Message({0xF3, 0x5A, 0x02, 0x00, 0xF1, 0xF2});

  struct Case {
    const char* what;
    Bytes bytes;
    EnvelopeStatus status;
    std::size_t used;
  };
  // Rejected input uses one byte, so the caller can look for a start right behind it; incomplete
  // input uses none and must be offered again with more bytes. A DMA length is judged as soon as
  // it is readable: F3 5A FB 07 announces 2043 bytes and is refused at once, not waited for.
  const std::vector<Case> cases = {
      {"nothing", {}, EnvelopeStatus::kIncomplete, 0},
      {"wrong start", {0xF1, 0x13, 0x13, 0xF4}, EnvelopeStatus::kNotAMessage, 1},
      {"start alone", {0xF3}, EnvelopeStatus::kIncomplete, 0},
      {"three bytes", {0xF3, 0x13, 0x13}, EnvelopeStatus::kIncomplete, 0},
      {"unknown type", {0xF3, 0x16, 0x16, 0xF4}, EnvelopeStatus::kNotAMessage, 1},
      {"bad checksum", bad_checksum, EnvelopeStatus::kNotAMessage, 1},
      {"bad end byte", bad_end, EnvelopeStatus::kNotAMessage, 1},
      {"disconnect reply", Message({0xF3, 0x54}), EnvelopeStatus::kMessage, 4},
      {"keep-alive reply", Message({0xF3, 0x52, 0x07}), EnvelopeStatus::kMessage, 5},
      {"status data", WithBody(0x55, 8, 0x11), EnvelopeStatus::kMessage, 12},
      {"trace", WithBody(0x70, 17, 0x20), EnvelopeStatus::kMessage, 21},
      {"connection", connection, EnvelopeStatus::kMessage, 30},
      {"connection, one byte short", Bytes(connection.begin(), connection.end() - 1),
       EnvelopeStatus::kIncomplete, 0},
      {"controller info", WithBody(0x56, 70, 0x00), EnvelopeStatus::kMessage, 74},
      {"DMA, empty", Message({0xF3, 0x5A, 0x00, 0x00}), EnvelopeStatus::kMessage, 6},
      {"DMA with a frame", dma_reply, EnvelopeStatus::kMessage, 8},
      {"DMA, frame not all there", Bytes{0xF3, 0x5A, 0x02, 0x00, 0xF1}, EnvelopeStatus::kIncomplete, 0},
      {"own DMA request", BuildDmaRequest(Bytes{0xF1, 0xF2}), EnvelopeStatus::kMessage, 8},
      {"DMA, largest frame a datagram holds", BuildDmaRequest(Bytes(kMaxDmaFrame, 0)), EnvelopeStatus::kMessage,
       kLargestDatagram},
      {"DMA, length beyond a datagram", {0xF3, 0x5A, 0xFB, 0x07}, EnvelopeStatus::kNotAMessage, 1},
      {"DMA, huge length", {0xF3, 0x5A, 0xFF, 0xFF}, EnvelopeStatus::kNotAMessage, 1},
  };
  for (const Case& c : cases) {
    const ParsedEnvelope parsed = ParseEnvelope(c.bytes);
    EXPECT_EQ(parsed.status, c.status) << c.what;
    EXPECT_EQ(parsed.used, c.used) << c.what;
  }
}

TEST(Envelope, GivesTheFieldsOfEachMessage) {
  Bytes connection_head{0xF3, 0x53, 0x03};
  connection_head.insert(connection_head.end(), 25, 0xEE);
  const Bytes connection = Message(connection_head);
  EXPECT_EQ(ConnectionNumber(ParseEnvelope(connection)), 3);
  EXPECT_EQ(ReplyCode(ParseEnvelope(connection).type), kConnectionRequest);

  const Bytes status = Message({0xF3, 0x55, 1, 2, 3, 4, 5, 6, 7, 8});
  const ParsedEnvelope parsed_status = ParseEnvelope(status);
  EXPECT_EQ(Bytes(StatusBytes(parsed_status).begin(), StatusBytes(parsed_status).end()),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // Asking for the frame of another message type gives nothing instead of misreading its body.
  EXPECT_TRUE(DmaFrame(parsed_status).empty());

  const Bytes dma = Message({0xF3, 0x5A, 0x03, 0x00, 0xF1, 0x41, 0xF2});
  const ParsedEnvelope parsed_dma = ParseEnvelope(dma);
  EXPECT_EQ(Bytes(DmaFrame(parsed_dma).begin(), DmaFrame(parsed_dma).end()),
            (Bytes{0xF1, 0x41, 0xF2}));
  EXPECT_EQ(ReplyCode(parsed_dma.type), kDmaRequest);
  EXPECT_TRUE(DmaFrame(ParseEnvelope(Message({0xF3, 0x5A, 0x00, 0x00}))).empty());
  EXPECT_EQ(ReplyCode(kDmaRequest), kNoReplyCode);  // a request never releases a wait
}

// Two messages in one piece and a message split over two pieces come out whole, in
// order, and noise between them is dropped a byte at a time.
TEST(Envelope, WalksAStreamOfMessagesAndNoise) {
  const Bytes keep_alive = Message({0xF3, 0x52, 0x01});
  const Bytes dma = Message({0xF3, 0x5A, 0x01, 0x00, 0x99});
  Bytes stream = keep_alive;
  stream.insert(stream.end(), {0x00, 0xF3, 0x77});  // noise, one of it a false start
  stream.insert(stream.end(), dma.begin(), dma.end());
  stream.insert(stream.end(), keep_alive.begin(), keep_alive.begin() + 2);  // cut short

  std::vector<std::uint8_t> types;
  std::size_t dropped = 0;
  std::span<const std::uint8_t> rest(stream);
  for (;;) {
    const ParsedEnvelope parsed = ParseEnvelope(rest);
    // Incomplete input has used 0, so going on would repeat the same parse for ever. An empty rest
    // is incomplete too, which ends the walk when a stream is used up.
    if (parsed.status == EnvelopeStatus::kIncomplete) break;
    if (parsed.status == EnvelopeStatus::kMessage) types.push_back(parsed.type);
    if (parsed.status == EnvelopeStatus::kNotAMessage) ++dropped;
    rest = rest.subspan(parsed.used);
  }
  EXPECT_EQ(types, (Bytes{0x52, 0x5A}));
  // The three drops are 00, the F3 whose next byte 77 is no known type, and then 77 itself.
  EXPECT_EQ(dropped, 3u);
  EXPECT_EQ(rest.size(), 2u);  // the cut message waits for the rest of it
}

}  // namespace
