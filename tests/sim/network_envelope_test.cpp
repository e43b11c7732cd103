// The network envelope over loopback UDP, against messages worked out by hand.
#include <gtest/gtest.h>

#include "sim/simulator.h"
#include "sim_client.h"

namespace {

using namespace simtest;
using sim::Request;

// Sends enveloped messages to the simulated controller over loopback UDP and compares the answers
// with expected bytes. The fixture starts the controller, then points a client at the port it
// reports. An envelope runs from 0xF3 to 0xF4 with a seven-bit sum before the end byte, and a DMA
// message carries a whole serial frame inside it. Besides the replies, the tests check the
// controller's request counters and its memory.
class NetworkEnvelope : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the returned
    // number is the one to connect to.
    port_ = controller_.StartUdp("127.0.0.1", 0);
    ASSERT_NE(port_, 0);
    client_ = std::make_unique<UdpClient>(port_);
  }

  sim::Simulator controller_;
  std::uint16_t port_ = 0;
  std::unique_ptr<UdpClient> client_;
};

TEST_F(NetworkEnvelope, EachMessageGetsItsReply) {
  Bytes connection{0xF3, 0x53, 0x03};
  // Type 0x53, connection number 3 and zeros up to 28 bytes; the sum 0x53 + 0x03 = 0x56 and the
  // end byte make 30.
  connection.resize(28, 0x00);
  connection.insert(connection.end(), {0x56, 0xF4});

  const struct {
    const char* name;
    Bytes request;
    Bytes reply;
  } cases[] = {
      {"connection", {0xF3, 0x13, 0x13, 0xF4}, connection},
      {"keep-alive", {0xF3, 0x12, 0x03, 0x15, 0xF4}, {0xF3, 0x52, 0x03, 0x55, 0xF4}},
      {"status", {0xF3, 0x15, 0x15, 0xF4},
       {0xF3, 0x55, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x15, 0xF4}},
      {"disconnect", {0xF3, 0x14, 0x14, 0xF4}, {0xF3, 0x54, 0x54, 0xF4}},
      {"DMA run-command",
       {0xF3, 0x1A, 0x07, 0x00, 0xF1, 0xDC, 0x02, 0x24, 0x81, 0x03, 0xF2, 0x0A, 0xF4},
       {0xF3, 0x5A, 0x06, 0x00, 0xF1, 0xDC, 0x02, 0x64, 0x42, 0xF2, 0x47, 0xF4}},
      {"DMA with a damaged frame", Dma({0xF1, 0xDC, 0x02, 0x03, 0x62, 0xF2}),
       {0xF3, 0x5A, 0x00, 0x00, 0x5A, 0xF4}},
  };
  // The cases run in order on one controller, so the counters below are totals over the table and
  // the last log entry belongs to a late case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client_->Exchange(c.request), c.reply);
  }
  const sim::Stats stats = controller_.GetStats();
  for (Request r : {Request::kConnection, Request::kKeepAlive, Request::kStatus, Request::kDisconnect}) {
    EXPECT_EQ(stats.Count(r), 1);
  }
  // The DMA message with the damaged frame (0x62 where the sum is 0x61) counts as DMA and gets a
  // zero-length reply, but adds no run-command.
  EXPECT_EQ(stats.Count(Request::kDma), 2);
  EXPECT_EQ(stats.Count(Request::kRunCommand), 1);
  EXPECT_EQ(stats.log.back().via, sim::Via::kUdp);
}

TEST_F(NetworkEnvelope, DmaReadAllCarriesTheImageReply) {
  const Bytes reply = client_->Exchange(Dma({0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2}));
  ASSERT_EQ(reply.size(), 473u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{0xF3, 0x5A, 0xD3, 0x01}));  // n = 467
  // Strips the start byte, type and two-byte length in front, and the sum and end byte behind.
  const Bytes frame(reply.begin() + 4, reply.end() - 2);
  EXPECT_EQ(Frame(Bytes(frame.begin(), frame.end() - 2)), frame);
  EXPECT_EQ(frame[3], 'C');
  EXPECT_EQ(Bytes(frame.begin() + 28, frame.begin() + 465), controller_.Memory());
  EXPECT_EQ(Envelope(Bytes(reply.begin(), reply.end() - 2)), reply);
}

TEST_F(NetworkEnvelope, BlockWriteInsideDmaChangesMemory) {
  const Bytes reply = client_->Exchange(Dma(BlockWrite(0x4B, {0x34, 0x12})));
  // A reply code is the request code plus 0x40: 0x14 becomes 0x54 inside the frame, and the
  // envelope type 0x1A becomes 0x5A.
  EXPECT_EQ(reply, Dma(Frame({0xF1, 0xDC, 0x02, 0x54, 0x4B, 0x00, 0x05, 0x00, 0x00}), 0x5A));
  const Bytes memory = controller_.Memory();
  // Address 0x31 is image offset 12, so 0x4B, 26 further on in the same block, is offset 38.
  EXPECT_EQ(memory[38], 0x34);
  EXPECT_EQ(memory[39], 0x12);
}

TEST_F(NetworkEnvelope, ConnectionNumberOfTenOrMoreRefuses) {
  controller_.SetConnectionNumber(12);
  const Bytes reply = client_->Exchange({0xF3, 0x13, 0x13, 0xF4});
  ASSERT_EQ(reply.size(), 30u);
  // The reply keeps its usual 30 bytes; the refusal shows only in the number at index 2.
  EXPECT_EQ(reply[2], 12);
}

TEST_F(NetworkEnvelope, SeveralMessagesInOneDatagramAreEachAnswered) {
  client_->Send({0x00, 0xF3, 0x12, 0x03, 0x15, 0xF4, 0xF3, 0x15, 0x15, 0xF4, 0xF3, 0x14});
  const auto first = client_->Receive();
  const auto second = client_->Receive();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->bytes[1], 0x52);
  EXPECT_EQ(second->bytes[1], 0x55);
  // The trailing F3 14 has no sum or end byte, so it earns no answer.
  EXPECT_FALSE(client_->Receive(milliseconds(100)));
  EXPECT_EQ(controller_.GetStats().skipped_bytes, 3);  // the leading junk and the cut-off tail
}

}  // namespace
