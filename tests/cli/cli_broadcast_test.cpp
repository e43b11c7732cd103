// The tool given a broadcast address: it only asks who answers there, and goes on with
// the one controller that did. The answers are given here (no broadcast leaves the
// machine); the controller is the simulator on loopback.
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>

#include "cli/exit_status.h"
#include "cli/session.h"
#include "network/scan_targets.h"
#include "sim/simulator.h"

namespace {

using network::BroadcastAnswer;
using network::BroadcastFind;
constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kOther = 0x7F000002;

class CliBroadcastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = sim_.StartUdp("127.0.0.1", 0);
    err_ = tmpfile();
  }
  void TearDown() override {
    fclose(err_);
    sim_.Stop();
  }
  // Connects to host with the answers given, and keeps what the finder was asked.
  int Connect(const std::string& host, const std::vector<BroadcastAnswer>& answers) {
    cli::Console console(stdout, err_);
    cli::Session session(console);
    session.SetBroadcastFinder([&](std::uint32_t address, std::uint16_t port) {
      asked_address_ = address;
      asked_port_ = port;
      return BroadcastFind{answers, 0, false};
    });
    cli::ConnectOptions options;
    options.host = host;
    const int status = session.Connect(options);
    session.Close();
    return status;
  }
  std::string Err() const {
    fflush(err_);
    rewind(err_);
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, err_)) text += buffer;
    return text;
  }
  std::string Host(const std::string& address) const { return address + ":" + std::to_string(port_); }

  sim::Simulator sim_;
  std::uint16_t port_ = 0;
  FILE* err_ = nullptr;
  std::uint32_t asked_address_ = 0;
  std::uint16_t asked_port_ = 0;
};

TEST_F(CliBroadcastTest, OneAnswerIsUsedAndNamed) {
  EXPECT_EQ(Connect(Host("255.255.255.255"), {{kLoopback, false}}), cli::kExitOk) << Err();
  EXPECT_EQ(asked_address_, 0xFFFFFFFFu);
  EXPECT_EQ(asked_port_, port_);
  EXPECT_NE(Err().find("found one controller at 127.0.0.1; using it"), std::string::npos) << Err();
  EXPECT_GE(sim_.GetStats().Count(sim::Request::kConnection), 1);
  EXPECT_GE(sim_.GetStats().Count(sim::Request::kReadAll), 2);  // the image and its proof
}

TEST_F(CliBroadcastTest, SeveralAnswersAreListedAndNothingIsConnected) {
  EXPECT_EQ(Connect(Host("255.255.255.255"), {{kLoopback, false}, {kOther, true}}), cli::kExitUsage);
  const std::string err = Err();
  EXPECT_NE(err.find("127.0.0.1, 127.0.0.2 (busy)"), std::string::npos) << err;
  EXPECT_NE(err.find("orvane scan"), std::string::npos) << err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kConnection), 0);
}

TEST_F(CliBroadcastTest, NoAnswerFails) {
  EXPECT_EQ(Connect(Host("255.255.255.255"), {}), cli::kExitFailed);
  EXPECT_NE(Err().find("no controller answered at the broadcast address 255.255.255.255"), std::string::npos) << Err();
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kConnection), 0);
}

TEST_F(CliBroadcastTest, ANumericFormOfTheBroadcastAddressIsCaughtToo) {
  // The resolver reads 4294967295 as 255.255.255.255; so does the rule.
  EXPECT_EQ(Connect(Host("4294967295"), {}), cli::kExitFailed);
  EXPECT_EQ(asked_address_, 0xFFFFFFFFu);
}

TEST_F(CliBroadcastTest, AUnicastHostNeverAsksTheFinder) {
  EXPECT_EQ(Connect(Host("127.0.0.1"), {}), cli::kExitOk) << Err();
  EXPECT_EQ(asked_address_, 0u);
}

}  // namespace
