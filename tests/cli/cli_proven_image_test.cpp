// orvane uses the controller's image only once two reads agree: a flipped bit 7 passes
// the 7-bit checksums, and a damaged byte taken for the controller's would be printed,
// or written back between the settings a write names.
#include "cli_fixture.h"
#include "sim/sim_types.h"

namespace clitest {
namespace {

using sim::Request;

// Image bytes 3-6: the screen's delay and time with the projector off, then on.
constexpr int kOffDelay = 3, kOffTime = 4, kOnDelay = 5, kOnTime = 6;

class CliProvenImageTest : public CliTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The same commands on the serial line and over the network.
  std::vector<std::string> Via() const {
    return GetParam() ? std::vector<std::string>{"--host", udp_} : std::vector<std::string>{"--port", pty_};
  }
  Result Run(std::vector<std::string> args) const {
    const std::vector<std::string> via = Via();
    args.insert(args.begin(), via.begin(), via.end());
    return Orvane(args);
  }
  // Bit 7 of image bytes 4 and 5 flipped in `replies` read-alls after `good_first` good ones.
  void Damage(int replies, int good_first = 0) { sim_.SetDamagedBit7({{kOffTime, kOnDelay}, replies, good_first}); }
  // Reads that never agree: bit 7 in the first, another byte in the second.
  void DamageEveryRead() {
    Damage(1);
    sim_.SetDamagedReadAll(1);
  }
};

// The first read is damaged; the second differs, the third agrees with it and decides.
// Every write then carries only the controller's true bytes around what it names.
TEST_P(CliProvenImageTest, AThirdReadDecidesAndNoDamagedByteIsWritten) {
  Write("partial.json",
        R"({"format":"orvane-configuration","version":1,"settings":{"motor.off.screen.delay":7,"motor.on.screen.time":9}})");
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"set two settings around the damaged bytes", {"set", "motor.off.screen.delay=7", "motor.on.screen.time=9"}},
      {"restore of a partial profile", {"restore", Path("partial.json")}},
      {"set one bit of a bit field", {"set", "basic.beep=false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.LoadMemory(sim::Simulator::FactoryMemory());
    sim::Bytes expected = sim::Simulator::FactoryMemory();
    if (c.args[1] == "basic.beep=false") {
      expected[0] &= static_cast<std::uint8_t>(~0x01);
    } else {
      expected[kOffDelay] = 7;
      expected[kOnTime] = 9;
    }
    Damage(1);
    sim_.ResetStats();
    const Result run = Run(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the third agreed"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("verified by read-back"), std::string::npos) << run.out;
    EXPECT_EQ(sim_.GetStats().Count(Request::kReadAll), 4);  // three to prove, one read-back
    EXPECT_EQ(sim_.Memory(), expected);
  }
}

TEST_P(CliProvenImageTest, OnlyAProvenImageIsShown) {
  Damage(1);
  const Result get = Run({"get", "motor.off.screen.time", "motor.on.screen.delay"});
  EXPECT_EQ(get.status, 0) << get.err;
  const sim::Bytes factory = sim::Simulator::FactoryMemory();
  EXPECT_EQ(get.out, std::to_string(factory[kOffTime]) + "\n" + std::to_string(factory[kOnDelay]) + "\n");
  // Two reads that agree cost one read-all more than a single read, and no third.
  sim_.ResetStats();
  const Result read = Run({"read"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("motor.off.screen.time=" + std::to_string(factory[kOffTime]) + "\n"), std::string::npos)
      << read.out;
  EXPECT_EQ(sim_.GetStats().Count(Request::kReadAll), 2);
}

// No two of three reads agree: nothing is shown, saved or written, and the tool says why.
TEST_P(CliProvenImageTest, AControllerWhoseReadsNeverAgreeIsRefused) {
  const std::vector<std::vector<std::string>> commands = {
      {"set", "motor.off.screen.delay=7", "motor.on.screen.time=9"},
      {"get", "motor.off.screen.time"},
      {"backup", Path("room.json")},
      {"factory-reset", "--yes"},
  };
  const sim::Bytes before = sim_.Memory();
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    DamageEveryRead();
    const Result run = Run(args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("three different configurations"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(sim_.GetStats().Count(Request::kBlockWrite), 0);
  EXPECT_EQ(sim_.GetStats().Count(Request::kFactoryReset), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("room.json")));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/data"));
  EXPECT_EQ(sim_.Memory(), before);
}

// The read-back checks every byte a write carried, not only the settings it names: a
// byte between them that reads back otherwise is no "verified".
TEST_P(CliProvenImageTest, TheReadBackChecksTheBytesBetweenTheNamedSettings) {
  Damage(1, 2);  // the two reads that prove are good; the read-back is damaged
  const Result run = Run({"set", "motor.off.screen.delay=7", "motor.on.screen.time=9"});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("2 other bytes read back otherwise (first at 0x022)"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("verified"), std::string::npos) << run.out;
  EXPECT_EQ(sim_.Memory()[kOffTime], sim::Simulator::FactoryMemory()[kOffTime]);
}

INSTANTIATE_TEST_SUITE_P(Links, CliProvenImageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& link) { return link.param ? "Udp" : "Pty"; });

}  // namespace
}  // namespace clitest
