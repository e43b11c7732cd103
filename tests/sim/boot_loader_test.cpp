// The boot loader on the pty: start command, one answer per record, and its faults.
#include <gtest/gtest.h>

#include "sim/simulator.h"
#include "sim_client.h"

namespace {

using namespace simtest;

// Runs the simulated controller's boot loader over a pseudo-terminal. The fixture sends the start
// command and reads its 0x11 answer, so a test body begins with the loader running and nothing
// left unread. Tests then write records, read one answer byte for each, and compare the attempts
// kept in the controller's Stats with what was sent. Where no answer is due, they wait on the
// Stats instead.
const Bytes kStart{0xFE, 0xC0, 0x40, 0xFD};
// A record is a two-byte length, high byte first, then that many payload bytes: 00 05 is followed
// by five. The third entry is only a length, so send records through Records(), which completes
// it.
const std::vector<Bytes> kRecords = {
    {0x00, 0x02, 0xAA, 0xBB},
    {0x00, 0x05, 0x0C, 0x94, 0x34, 0x00, 0xF1},
    {0x01, 0x00},  // 256-byte payload follows
};

// Appends 0x00 to 0xFF to a copy of the third record, matching its length 0x0100 = 256.
std::vector<Bytes> Records() {
  auto r = kRecords;
  for (int i = 0; i < 256; ++i) r[2].push_back(static_cast<std::uint8_t>(i));
  return r;
}

class BootLoaderTest : public ::testing::Test {
 protected:
  BootLoaderTest() : controller_(WithQuickExit()) {}
  // Static because it runs while controller_ is still being constructed.
  static sim::Options WithQuickExit() {
    sim::Options o;
    // Short, so the wait for the loader to leave ends well inside its 3000 ms limit.
    o.boot_idle_exit = milliseconds(300);
    return o;
  }
  void SetUp() override {
    client_ = std::make_unique<PtyClient>(controller_.StartPty());
    ASSERT_TRUE(client_->Write(kStart));
    ASSERT_EQ(client_->Read(1), Bytes{0x11});
  }

  // Declared before client_, so the client is destroyed first, while the controller still exists.
  sim::Simulator controller_;
  std::unique_ptr<PtyClient> client_;
};

TEST_F(BootLoaderTest, AcknowledgesEveryRecordKeepsItAndLeavesWhenQuiet) {
  const auto records = Records();
  for (const auto& r : records) {
    // The length and the payload in separate writes, as a slow line delivers them.
    ASSERT_TRUE(client_->Write(Bytes(r.begin(), r.begin() + 1)));
    // The cut falls after the first length byte, so the loader has to hold half a length until the
    // rest arrives.
    ASSERT_TRUE(client_->Write(Bytes(r.begin() + 1, r.end())));
    EXPECT_EQ(client_->Read(1), Bytes{0x11});
  }
  sim::Stats stats = controller_.GetStats();
  ASSERT_EQ(stats.boot_records.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(stats.boot_records[i].bytes, records[i]);
    EXPECT_TRUE(stats.boot_records[i].acknowledged);
  }
  EXPECT_TRUE(stats.in_boot_loader);
  EXPECT_EQ(stats.Count(sim::Request::kBootStart), 1);

  ASSERT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return !s.in_boot_loader; },
                                  milliseconds(3000)));
  // A read-all answered with its full 467 bytes shows that ordinary requests are served again.
  ASSERT_TRUE(client_->Write({0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2}));
  EXPECT_EQ(client_->Read(467).size(), 467u);
}

TEST_F(BootLoaderTest, NaksARecordTheGivenNumberOfTimes) {
  // Record index 1 is answered with 0x00 twice; the third attempt gets 0x11.
  controller_.SetBootNak(1, 2, 0x00);
  const auto records = Records();
  const std::vector<std::pair<int, std::uint8_t>> exchange = {
      {0, 0x11}, {1, 0x00}, {1, 0x00}, {1, 0x11}, {2, 0x11}};
  for (const auto& [record, answer] : exchange) {
    ASSERT_TRUE(client_->Write(records[static_cast<std::size_t>(record)]));
    EXPECT_EQ(client_->Read(1), Bytes{answer}) << "record " << record;
  }
  // Refused attempts are kept as well: 1 + 3 + 1 = 5 entries, with indexes 1 to 3 holding the
  // three attempts at record 1.
  const auto kept = controller_.GetStats().boot_records;
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_FALSE(kept[1].acknowledged);
  EXPECT_FALSE(kept[2].acknowledged);
  EXPECT_TRUE(kept[3].acknowledged);
  EXPECT_EQ(kept[3].bytes, records[1]);
}

TEST_F(BootLoaderTest, FallsSilentFromTheGivenRecord) {
  controller_.SetBootSilentFrom(1);
  const auto records = Records();
  ASSERT_TRUE(client_->Write(records[0]));
  EXPECT_EQ(client_->Read(1), Bytes{0x11});
  ASSERT_TRUE(client_->Write(records[1]));
  // Waiting for the second record to be kept makes the silence below meaningful: without it, an
  // empty read could just mean the record had not been taken in yet.
  ASSERT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.boot_records.size() == 2; },
                                  milliseconds(2000)));
  EXPECT_TRUE(client_->ReadFor(milliseconds(150)).empty());
  EXPECT_EQ(controller_.GetStats().boot_records[1].bytes, records[1]);
}

}  // namespace
