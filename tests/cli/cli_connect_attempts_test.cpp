// --retries governs the requests that connect, too: over the network the connection
// request and the image asked for after acceptance, on a serial line the first read-all.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cli_fixture.h"
#include "network/udp_peer.h"

namespace clitest {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
constexpr auto kConnectionRetry = seconds(3);  // the link asks again this often

class CliRetriesTest : public CliTest, public ::testing::WithParamInterface<int> {};

TEST_P(CliRetriesTest, SilentControllerOverTheNetworkIsAskedOncePlusRetries) {
  const int retries = GetParam();
  sim_.SetSilent(true);
  const Result run = Orvane({"info", "--host", udp_, "--retries", std::to_string(retries)});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("no controller answered"), std::string::npos) << run.err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kConnection), 1 + retries);
  // The last request gets its full wait, and nothing much more.
  EXPECT_GE(run.took, (1 + retries) * kConnectionRetry - milliseconds(200));
  EXPECT_LT(run.took, (1 + retries) * kConnectionRetry + seconds(4));
}

TEST_P(CliRetriesTest, SilentControllerOnSerialGetsOncePlusRetriesReadAlls) {
  const int retries = GetParam();
  sim_.SetSilent(true);
  const Result run = Orvane({"info", "--port", pty_, "--retries", std::to_string(retries)});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kReadAll), 1 + retries) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Retries, CliRetriesTest, ::testing::Values(0, 2, 5));

// A controller that accepts the connection and then never sends its image: the read
// asked for after acceptance goes 1 + retries times, then the tool gives up.
class AcceptingMute {
 public:
  AcceptingMute() : thread_([this] { Serve(); }) {}
  ~AcceptingMute() {
    stop_ = true;
    thread_.join();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(peer_.port()); }
  int ReadAlls() const { return read_alls_.load(); }

 private:
  void Serve() {
    while (!stop_) {
      const auto datagram = peer_.Receive(milliseconds(50));
      if (!datagram || datagram->bytes.size() < 4 || datagram->bytes[0] != 0xF3) continue;
      const std::uint8_t type = datagram->bytes[1];
      if (type == 0x13) {
        std::vector<std::uint8_t> connection(30, 0);
        connection[0] = 0xF3;
        connection[1] = 0x53;
        connection[2] = 3;  // accepted
        unsigned sum = 0;
        for (int i = 1; i <= 27; ++i) sum += connection[i];
        connection[28] = static_cast<std::uint8_t>(sum & 0x7F);
        connection[29] = 0xF4;
        peer_.SendTo(datagram->from, connection);
      } else if (type == 0x1A && datagram->bytes.size() > 7 && datagram->bytes[7] == 0x03) {
        ++read_alls_;  // byte 3 of the frame inside: the read-all command
      }
    }
  }

  network_test::UdpPeer peer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> read_alls_{0};
  std::thread thread_;
};

TEST_F(CliTest, ImageAfterAcceptanceIsAskedOncePlusRetries) {
  for (const int retries : {0, 2}) {
    AcceptingMute controller;
    const Result run = Orvane({"info", "--host", controller.Address(), "--retries", std::to_string(retries)});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(controller.ReadAlls(), 1 + retries) << "retries " << retries;
    EXPECT_LT(run.took, seconds(3 * (1 + retries) + 4));
  }
}

// Replies lost at random: a connection that needs its repeats still comes about.
TEST_F(CliTest, RetriesCarryTheConnectionThroughLostReplies) {
  sim_.SetSeed(7);
  sim_.SetDropProbability(0.2);
  int failed = 0;
  for (int run = 0; run < 6; ++run)
    if (Orvane({"info", "--host", udp_, "--retries", "5"}).status != 0) ++failed;
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace clitest
