// Which addresses are broadcast addresses, and who answers a connection request sent to
// one. The finder is tried on a loopback unicast address: it takes answers from anyone,
// and nothing leaves the machine.
#include <gtest/gtest.h>

#include "network/broadcast_target.h"
#include "sim/simulator.h"

namespace {

using network::BroadcastAnswer;

TEST(BroadcastRule, BroadcastAddressesOfLocalNetworks) {
  const std::vector<platform::InterfaceNetwork> networks = {
      {"eth0", 0xC0A8010A, 24},  // 192.168.1.10/24
      {"eth1", 0x0A000007, 8},   // 10.0.0.7/8
      {"p2p", 0xAC100001, 31},   // a /31 has no broadcast address
  };
  const struct {
    std::uint32_t address;
    bool broadcast;
  } cases[] = {
      {0xFFFFFFFF, true},  {0xC0A801FF, true},  {0x0AFFFFFF, true},  {0xC0A8010A, false},
      {0xC0A802FF, false}, {0xAC100001, false}, {0xC0A80100, false},
  };
  for (const auto& c : cases) EXPECT_EQ(network::IsBroadcastAddress(c.address, networks), c.broadcast) << std::hex << c.address;
  // The limited broadcast address must count even when no interface is known.
  EXPECT_TRUE(network::IsBroadcastAddress(0xFFFFFFFF, {}));
}

TEST(BroadcastRule, NumericHostReadsWhatTheResolverReads) {
  EXPECT_EQ(network::NumericHost("255.255.255.255:5000"), 0xFFFFFFFFu);
  // A bare decimal number is a whole address: 4294967295 is 2^32 - 1, the same as 255.255.255.255.
  EXPECT_EQ(network::NumericHost("4294967295"), 0xFFFFFFFFu);
  EXPECT_EQ(network::NumericHost("10.0.0.7"), 0x0A000007u);
  EXPECT_EQ(network::NumericHost("controller.example"), std::nullopt);
  EXPECT_EQ(network::NumericHost(":5000"), std::nullopt);
  // Only the host part is replaced; a port is kept if present and not added if absent.
  EXPECT_EQ(network::WithHost("255.255.255.255:5000", 0x0A000007), "10.0.0.7:5000");
  EXPECT_EQ(network::WithHost("255.255.255.255", 0x0A000007), "10.0.0.7");
}

TEST(BroadcastRule, Verdicts) {
  EXPECT_EQ(network::JudgeAnswers({}), network::BroadcastVerdict::kNone);
  EXPECT_EQ(network::JudgeAnswers({{1, false}}), network::BroadcastVerdict::kOne);
  // An answer whose flag is true still counts towards several.
  EXPECT_EQ(network::JudgeAnswers({{1, false}, {2, true}}), network::BroadcastVerdict::kSeveral);
}

TEST(BroadcastFinder, ListsWhoAnsweredAndGivesTheSlotBack) {
  // 3 and 12 fall on either side of 10, where the expected flag turns true and no disconnect is
  // due.
  for (const int number : {3, 12}) {
    sim::Simulator controller;
    controller.SetConnectionNumber(number);
    const std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
    const auto found = network::FindByBroadcast(0x7F000001, port, std::chrono::milliseconds(500));
    EXPECT_EQ(found.error, 0);
    ASSERT_EQ(found.answers, (std::vector<BroadcastAnswer>{{0x7F000001, number >= 10}}));
    // The disconnect may reach the simulator after the finder has returned, so wait for it before
    // taking the counts.
    if (number < 10) {
      EXPECT_TRUE(controller.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kDisconnect) == 1; },
                                     std::chrono::seconds(5)));
    }
    const auto stats = controller.GetStats();
    EXPECT_EQ(stats.Count(sim::Request::kConnection), 1);
    EXPECT_EQ(stats.Count(sim::Request::kDisconnect), number < 10 ? 1 : 0);
    EXPECT_EQ(stats.Count(sim::Request::kDma), 0);  // nothing read, nothing written
  }
}

TEST(BroadcastFinder, SilenceEndsAtTheWait) {
  sim::Simulator controller;
  controller.SetSilent(true);
  const std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
  const auto start = std::chrono::steady_clock::now();
  const auto found = network::FindByBroadcast(0x7F000001, port, std::chrono::milliseconds(300));
  EXPECT_TRUE(found.answers.empty());
  // The limit is far above the 300 ms wait, to tolerate a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
