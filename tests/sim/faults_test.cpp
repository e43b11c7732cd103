// Injected faults: each one shows on the wire, and the random ones repeat from a seed.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/fault_injector.h"
#include "sim/simulator.h"
#include "sim_client.h"

namespace {

using namespace simtest;
using sim::Request;

// Switches on a fault in the simulated controller and checks what a client then receives. The
// serial tests each build a controller and a pseudo-terminal client, the network tests share a UDP
// fixture, and the last test calls the fault injector directly with no line between. A fault is
// set before the request it should affect is sent. Where no reply is due, the request counters
// show that the request was handled.
const Bytes kRunReply{0xF1, 0xDC, 0x02, 0x64, 0x42, 0xF2};

// Compares with >= so that a count which has already passed n still satisfies the wait. Gives
// false if the count is not reached within 2 s.
bool CountReached(const sim::Simulator& s, Request r, int n) {
  return s.WaitFor([&](const sim::Stats& st) { return st.Count(r) >= n; }, milliseconds(2000));
}

TEST(SerialFaults, DroppedAndSilentRepliesAreCountedButNeverSent) {
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "drop");
    sim::Simulator controller;
    if (silent) controller.SetSilent(true);
    else controller.SetDropProbability(1.0);
    PtyClient client(controller.StartPty());
    ASSERT_TRUE(client.Write(kRunCommand1));
    // Without this wait, the empty read below could mean only that the request had not been
    // handled yet.
    ASSERT_TRUE(CountReached(controller, Request::kRunCommand, 1));
    EXPECT_TRUE(client.ReadFor(milliseconds(150)).empty());
    // The request counter is at least 1 while this one stays 0: it counts replies sent, not
    // requests understood.
    EXPECT_EQ(controller.GetStats().replies, 0);
  }
}

TEST(SerialFaults, CorruptedReplyDiffersOnlyInItsChecksum) {
  sim::Simulator controller;
  controller.SetCorruptChecksum(1.0);
  PtyClient client(controller.StartPty());
  ASSERT_TRUE(client.Write(kReadAll));
  const Bytes reply = client.Read(467);
  ASSERT_EQ(reply.size(), 467u);
  // Rebuilds the last two bytes, checksum and end byte, from the 465 before them, which gives the
  // checksum the reply should have had at index 465.
  const Bytes good = Frame(Bytes(reply.begin(), reply.end() - 2));
  EXPECT_NE(reply[465], good[465]);
  // Even a wrong checksum stays a seven-bit value, so it cannot be taken for the framing bytes
  // 0xF1 and 0xF2.
  EXPECT_LT(reply[465], 0x80);
  EXPECT_EQ(Bytes(reply.begin(), reply.end() - 2), Bytes(good.begin(), good.end() - 2));
}

TEST(SerialFaults, NoiseComesBeforeTheReplyAndNeverLooksLikeAStart) {
  sim::Simulator controller;
  controller.SetNoise(1.0, 12);
  PtyClient client(controller.StartPty());
  ASSERT_TRUE(client.Write(kRunCommand1));
  // 12 noise bytes plus the 6 of the reply.
  const Bytes line = client.Read(18);
  ASSERT_EQ(line.size(), 18u);
  // Frames start with 0xF1 and envelopes with 0xF3, so a noise byte below 0xF0 cannot open a
  // message.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_LT(line[i], 0xF0) << i;
  EXPECT_EQ(Bytes(line.begin() + 12, line.end()), kRunReply);
}

TEST(SerialFaults, ReplyDelayHoldsTheReply) {
  sim::Simulator controller;
  controller.SetReplyDelay(milliseconds(150));
  PtyClient client(controller.StartPty());
  // Taken before the write, so the measured time covers the whole delay and a slow machine can
  // only lengthen it.
  const auto start = Clock::now();
  ASSERT_TRUE(client.Write(kRunCommand1));
  EXPECT_EQ(client.Read(6), kRunReply);
  EXPECT_GE(Clock::now() - start, milliseconds(150));
}

TEST(SerialFaults, ThrottledLineTakesAsLongAsARealOne) {
  sim::Simulator controller;
  controller.SetBaudRate(9600);
  PtyClient client(controller.StartPty());
  const auto start = Clock::now();
  ASSERT_TRUE(client.Write(kReadAll));
  // The limit is longer than the slowest accepted run, so a slow line fails on the ratio below
  // rather than on a short read.
  const Bytes reply = client.Read(467, milliseconds(5000));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_EQ(reply.size(), 467u);
  // 6 bytes in and 467 out at 10 bits a byte.
  const double line = (6 + 467) * 10.0 / 9600;
  std::printf("throttled read-all: %.3f s, line time %.3f s, ratio %.2f\n", seconds, line,
              seconds / line);
  // Pacing can only make it later; the upper bound only catches a stalled line.
  EXPECT_GE(seconds / line, 0.95);
  // The line time is 4730 / 9600, about 0.493 s, so the accepted range is roughly 0.47 s to 1.97
  // s.
  EXPECT_LE(seconds / line, 4.0);
}

class NetworkFaults : public ::testing::Test {
 protected:
  void SetUp() override { client_ = std::make_unique<UdpClient>(controller_.StartUdp()); }
  sim::Simulator controller_;
  std::unique_ptr<UdpClient> client_;
};

// The byte before 0xF4 is the sum of the bytes after 0xF3, cut to seven bits; for the keep-alive
// reply below, 0x52 + 0x03 = 0x55.
const Bytes kStatusRequest{0xF3, 0x15, 0x15, 0xF4};
const Bytes kKeepAliveReply{0xF3, 0x52, 0x03, 0x55, 0xF4};

TEST_F(NetworkFaults, SplitReplyArrivesInSeveralDatagrams) {
  controller_.SetSplitReplies(3);
  client_->Send(Dma(kReadAll));
  Bytes joined;
  int datagrams = 0;
  // The loop ends at the first 300 ms without a datagram, so the parts of one reply must follow
  // each other faster than that.
  while (auto d = client_->Receive(milliseconds(300))) {
    joined.insert(joined.end(), d->bytes.begin(), d->bytes.end());
    ++datagrams;
  }
  EXPECT_EQ(datagrams, 3);
  ASSERT_EQ(joined.size(), 473u);
  // 473 is the 467-byte frame plus 6 envelope bytes. Rebuilding the sum and end byte from the
  // joined parts proves they arrived whole.
  EXPECT_EQ(Envelope(Bytes(joined.begin(), joined.end() - 2)), joined);
}

TEST_F(NetworkFaults, MergedDatagramCarriesTwoMessages) {
  controller_.SetMergeDatagrams(true);
  const Bytes status = client_->Exchange(kStatusRequest);
  // The sum is 0x55 + 0x40 = 0x95, which leaves 0x15 in seven bits. The keep-alive reply appended
  // below was not asked for; it is the merged second message.
  Bytes expected{0xF3, 0x55, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x15, 0xF4};
  expected.insert(expected.end(), kKeepAliveReply.begin(), kKeepAliveReply.end());
  EXPECT_EQ(status, expected);

  const Bytes keep_alive = client_->Exchange({0xF3, 0x12, 0x03, 0x15, 0xF4});
  ASSERT_EQ(keep_alive.size(), 5u + 12u);
  EXPECT_EQ(Bytes(keep_alive.begin(), keep_alive.begin() + 5), kKeepAliveReply);
  // Index 6 is the second byte of the message that starts at index 5: 0x55, a status reply.
  EXPECT_EQ(keep_alive[6], 0x55);
}

TEST_F(NetworkFaults, ForeignSenderDatagramPrecedesTheReply) {
  const struct {
    sim::ForeignSender kind;
    const char* host;
  } cases[] = {{sim::ForeignSender::kAddress, "127.0.0.2"}, {sim::ForeignSender::kPort, "127.0.0.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    controller_.SetForeignSender(c.kind);
    client_->Send({0xF3, 0x14, 0x14, 0xF4});
    const auto foreign = client_->Receive();
    const auto reply = client_->Receive();
    ASSERT_TRUE(foreign && reply);
    EXPECT_EQ(foreign->from_host, c.host);
    EXPECT_EQ(reply->from_host, "127.0.0.1");
    EXPECT_NE(foreign->from_port, reply->from_port);
    // The foreign datagram is a well-formed status reply with a correct sum, so a receiver can
    // reject it only by its source.
    EXPECT_EQ(foreign->bytes, Envelope({0xF3, 0x55, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(reply->bytes, (Bytes{0xF3, 0x54, 0x54, 0xF4}));
  }
}

// Which of 200 replies survive a 50 % drop, and where a 3-way split cuts.
std::string Pattern(std::uint32_t seed) {
  sim::FaultInjector injector(seed);
  sim::Faults f;
  f.drop_probability = 0.5;
  f.split_parts = 3;
  std::string pattern;
  for (int i = 0; i < 200; ++i) {
    const auto out = injector.Shape(Bytes(20, 0x11), f, true, {}, {});
    // A dropped reply has no writes and becomes a dash; otherwise the length of the first part
    // records where the split fell.
    pattern += out.writes.empty() ? "-" : std::to_string(out.writes.front().size());
  }
  return pattern;
}

TEST(FaultInjector, SameSeedGivesTheSameFaults) {
  EXPECT_EQ(Pattern(7), Pattern(7));
  EXPECT_NE(Pattern(7), Pattern(8));
  const std::string p = Pattern(7);
  const auto dropped = std::count(p.begin(), p.end(), '-');
  // Half of 200 is 100 with a standard deviation near 7, so 60 to 140 is a wide margin, and the
  // fixed seed makes the result repeat.
  EXPECT_GT(dropped, 60);
  EXPECT_LT(dropped, 140);
}

}  // namespace
