// Requests over the pseudo-terminal, checked against frames worked out by hand.
#include <gtest/gtest.h>

#include "sim/simulator.h"
#include "sim_client.h"

namespace {

using namespace simtest;
using sim::Request;

// Exchanges frames with the simulated controller over a pseudo-terminal and checks replies, memory
// and counters. A frame runs from 0xF1 to 0xF2, and the byte before the end is the seven-bit sum
// of what follows 0xF1: here DC + 02 + 2F + 01 = 10E, leaving 0E. The fixture gives each of its
// tests a fresh controller and one open client. The tests on reopening the port and on unasked
// status build their own, because they need several clients or an untouched line.
const Bytes kFactoryReset{0xF1, 0xDC, 0x02, 0x2F, 0x01, 0x0E, 0xF2};

class SerialRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = controller_.StartPty();
    client_ = std::make_unique<PtyClient>(path_);
    // A fatal failure in SetUp keeps the test body from running on a port that did not open.
    ASSERT_TRUE(client_->ok()) << path_;
  }

  sim::Simulator controller_;
  std::string path_;
  std::unique_ptr<PtyClient> client_;
};

TEST_F(SerialRequests, ReadAllAnswersTheWholeImage) {
  ASSERT_TRUE(client_->Write(kReadAll));
  const Bytes reply = client_->Read(467);
  ASSERT_EQ(reply.size(), 467u);

  const Bytes info = controller_.Info();
  const Bytes memory = controller_.Memory();
  // The reply is 4 header bytes, 4 version bytes, 20 bytes of addresses, the 437-byte image, the
  // checksum and the end byte: 467 in all.
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{0xF1, 0xDC, 0x02, 'C'}));
  EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 8), (Bytes{0x02, 0x01, 0x14, 0x18}));
  EXPECT_EQ(Bytes(reply.begin() + 8, reply.begin() + 28), Bytes(info.begin() + 8, info.begin() + 28));
  EXPECT_EQ(Bytes(reply.begin() + 8, reply.begin() + 12), (Bytes{192, 168, 0, 200}));
  EXPECT_EQ(Bytes(reply.begin() + 28, reply.begin() + 465), memory);
  EXPECT_EQ(Frame(Bytes(reply.begin(), reply.begin() + 465)), reply) << "checksum or end byte";
  // Nothing more follows the one reply.
  EXPECT_TRUE(client_->ReadFor(milliseconds(100)).empty());
}

TEST_F(SerialRequests, FixedRequestsGetTheirRepliesByteForByte) {
  // Fills memory with a foreign value first, so the comparison after the factory reset proves that
  // the reset rewrote it.
  controller_.LoadMemory(Bytes(437, 0x5A));
  const auto before = Clock::now();

  ASSERT_TRUE(client_->Write(kRunCommand1));
  EXPECT_EQ(client_->Read(6), (Bytes{0xF1, 0xDC, 0x02, 0x64, 0x42, 0xF2}));
  ASSERT_TRUE(client_->Write(kFactoryReset));
  EXPECT_EQ(client_->Read(6), (Bytes{0xF1, 0xDC, 0x02, 0x6F, 0x4D, 0xF2}));

  EXPECT_EQ(controller_.Memory(), sim::Simulator::FactoryMemory());
  const sim::Stats stats = controller_.GetStats();
  EXPECT_EQ(stats.run_selectors, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(stats.Count(Request::kRunCommand), 1);
  EXPECT_EQ(stats.Count(Request::kFactoryReset), 1);
  // Not a strict comparison, since two requests may carry the same clock reading.
  EXPECT_GE(stats.Last(Request::kFactoryReset), stats.Last(Request::kRunCommand));
  EXPECT_GE(stats.Last(Request::kRunCommand), before);
  ASSERT_EQ(stats.log.size(), 2u);
  EXPECT_EQ(stats.log[1].bytes, kFactoryReset);
}

TEST_F(SerialRequests, BlockWriteIsAcknowledgedWithTheDocumentedTReply) {
  // Image offset 12 is address 0x31; checksum (DC+02+14+31+01+AB) & 7F = 4F.
  ASSERT_TRUE(client_->Write({0xF1, 0xDC, 0x02, 0x14, 0x31, 0x00, 0x01, 0x00, 0xAB, 0x4F, 0xF2}));
  const Bytes reply = client_->Read(11);
  EXPECT_EQ(reply, (Bytes{0xF1, 0xDC, 0x02, 0x54, 0x31, 0x00, 0x05, 0x00, 0x00, 0x68, 0xF2}));
  // A parser's length rule: 6 + the u16 in bytes 6-7.
  EXPECT_EQ(reply.size(), 6u + (reply[6] | (reply[7] << 8)));
  // Only the data byte is stored; address 0x31 selects image offset 12.
  EXPECT_EQ(controller_.Memory()[12], 0xAB);
}

struct WriteCase {
  const char* name;
  // An address in the controller's map, which has gaps, while offset below counts in the packed
  // 437-byte image.
  std::uint16_t address;
  Bytes data;
  int offset;  // -1: refused, nothing may change
};

TEST_F(SerialRequests, BlockWriteChangesExactlyTheBytesItNames) {
  // Blocks lie apart in the address map but follow each other in the image. Address 0x112 is
  // offset 58, so block 0x100 starts at 40; its 206 bytes end at 246, where block 0x200 begins,
  // and 191 more end at 437.
  const std::vector<WriteCase> cases = {
      {"single byte in block 0x10", 0x10, {0xFE}, 0},
      {"motor timing", 0x24, {99}, 6},
      {"last byte of block 0x30", 0x4C, {0x12}, 39},
      {"projector name", 0x112, {'A', 'B', 'C', 0}, 58},
      {"whole block 0x200", 0x200, Bytes(191, 0x77), 246},
      {"last byte of memory", 0x2BE, {0x01}, 436},
      {"between blocks", 0x29, {1}, -1},
      {"past the last block", 0x2BF, {1}, -1},
      {"across the end of block 0x30", 0x4C, {1, 2}, -1},
      {"block 0x100 one byte too long", 0x100, Bytes(207, 1), -1},
  };
  int refused = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken afresh for each case, because earlier writes stay in memory. Comparing the whole image
    // also catches a stray change elsewhere.
    Bytes expected = controller_.Memory();
    if (c.offset >= 0) std::copy(c.data.begin(), c.data.end(), expected.begin() + c.offset);
    else ++refused;

    ASSERT_TRUE(client_->Write(BlockWrite(c.address, c.data)));
    // A refused write is still answered with a full 11-byte frame; only the status byte differs.
    // The write across the end of block 0x30 must not store even its first byte, which would have
    // fitted.
    const std::uint8_t status = c.offset >= 0 ? 0x00 : 0x01;
    EXPECT_EQ(client_->Read(11),
              Frame({0xF1, 0xDC, 0x02, 0x54, static_cast<std::uint8_t>(c.address & 0xFF),
                     static_cast<std::uint8_t>(c.address >> 8), 0x05, 0x00, status}));
    EXPECT_EQ(controller_.Memory(), expected);
  }
  EXPECT_EQ(controller_.GetStats().refused_writes, refused);
}

TEST_F(SerialRequests, JunkAndDamagedFramesAreSkippedUntilAValidRequest) {
  Bytes bad_sum = kReadAll;
  // Index 4 of the six-byte request is its checksum, so the frame looks right except for its sum.
  bad_sum[4] ^= 0x01;
  Bytes line{0x00, 0x55, 0xF1, 0xDC, 0x07};  // noise, then a start byte with a wrong preamble
  for (std::uint8_t byte : bad_sum) line.push_back(byte);
  // Ends the line with the first three bytes of a good request, which the controller must hold
  // until the rest comes.
  for (std::size_t i = 0; i < 3; ++i) line.push_back(kRunCommand1[i]);
  ASSERT_TRUE(client_->Write(line));
  // The silence covers the noise, the false start, the damaged request and the unfinished one.
  EXPECT_TRUE(client_->ReadFor(milliseconds(100)).empty());
  // The rest of the run-command completes the frame split across two writes.
  ASSERT_TRUE(client_->Write(Bytes(kRunCommand1.begin() + 3, kRunCommand1.end())));
  EXPECT_EQ(client_->Read(6), (Bytes{0xF1, 0xDC, 0x02, 0x64, 0x42, 0xF2}));
  EXPECT_EQ(controller_.GetStats().Count(Request::kReadAll), 0);
}

TEST(SerialPort, KeepsServingWhenTheSlaveIsClosedAndReopened) {
  sim::Simulator first;
  sim::Simulator second;
  const std::string a = first.StartPty();
  const std::string b = second.StartPty();
  ASSERT_NE(a, b);
  // A different image in the second controller would show up if the two terminals were crossed.
  second.LoadMemory(Bytes(437, 0x33));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Destroyed at the end of each round, which closes the slave side; the next round opens the
    // same path again.
    PtyClient client(a);
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.Write(kReadAll));
    const Bytes reply = client.Read(467);
    ASSERT_EQ(reply.size(), 467u);
    EXPECT_EQ(Bytes(reply.begin() + 28, reply.begin() + 465), sim::Simulator::FactoryMemory());
  }
  PtyClient other(b);
  ASSERT_TRUE(other.Write(kReadAll));
  const Bytes reply = other.Read(467);
  ASSERT_EQ(reply.size(), 467u);
  EXPECT_EQ(reply[28], 0x33);
  EXPECT_EQ(first.GetStats().Count(Request::kReadAll), 3);
}

TEST(SerialPort, SendsStatusOnItsOwnOnlyWhenAsked) {
  sim::Simulator controller;
  PtyClient client(controller.StartPty());
  // Nothing may arrive before the period is set below, so unasked status is off by default.
  EXPECT_TRUE(client.ReadFor(milliseconds(200)).empty());

  controller.SetStatusBytes({0x40, 1, 2, 3, 4, 5, 6, 7});
  controller.SetStatusEvery(milliseconds(100));
  // Twelve bytes from 0xF1 to the last status byte, then the checksum and the end byte.
  const Bytes status = client.Read(14);
  EXPECT_EQ(status, Frame({0xF1, 0xDC, 0x02, 'A', 0x40, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
