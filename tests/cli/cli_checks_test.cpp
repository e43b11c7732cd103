// Every way values reach the controller or a file refuses what `set` refuses: a restore,
// `set --file` on a profile and a protocol file import, with nothing written.
#include "cli_fixture.h"

namespace clitest {
namespace {

// Checks that the refusals are the same whichever way a value arrives, and that a refused command
// leaves the controller's memory or the file exactly as it was.
class CliChecksTest : public CliTest {
 protected:
  // A profile that cuts a fixed-address controller off twice over.
  void WriteCutOffProfile(const std::string& name) const {
    // The gateway is the broadcast address and the mask has a gap in its one bits. The beep
    // setting is harmless: it is there so that a restore that wrote the good values and skipped
    // the bad ones would show.
    Write(name,
          R"({"format": "orvane-configuration", "version": 1,
              "settings": {"network.gateway": "255.255.255.255", "network.subnet_mask": "255.0.255.0",
                           "basic.beep": false}})");
  }
};

TEST_F(CliChecksTest, RestoreRefusesCutOffNetworkSettingsUnlessForced) {
  // The refusal holds only for a controller with a fixed address, so the test must start with DHCP
  // off.
  ASSERT_EQ(SimValue("network.dhcp"), "false");
  WriteCutOffProfile("cut.json");
  const sim::Bytes before = sim_.Memory();
  // The empty string stands for a restore without the option; a dry run must refuse just as the
  // real one does.
  for (const char* dry : {"--dry-run", ""}) {
    std::vector<std::string> args = {"--port", pty_, "restore", Path("cut.json")};
    if (*dry) args.push_back(dry);
    const Result refused = Orvane(args);
    EXPECT_EQ(refused.status, 2) << dry << refused.err;
    EXPECT_NE(refused.err.find("network.gateway: the gateway is 0.0.0.0 or 255.255.255.255"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("network.subnet_mask: the subnet mask"), std::string::npos) << refused.err;
    // The whole memory is compared, so a write of the beep setting alone would fail here too.
    EXPECT_EQ(sim_.Memory(), before) << "nothing may be written";
  }

  // With --force all three values go in, the two refused ones included.
  const Result forced = Orvane({"--port", pty_, "restore", Path("cut.json"), "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(SimValue("network.gateway"), "255.255.255.255");
  EXPECT_EQ(SimValue("network.subnet_mask"), "255.0.255.0");
  EXPECT_EQ(SimValue("basic.beep"), "false");
}

TEST_F(CliChecksTest, RestoreToAControllerOnDhcpIsNotRefused) {
  // The controller takes its addresses from DHCP: the fixed ones cannot cut it off.
  SetSimValue("network.dhcp", "true");
  WriteCutOffProfile("cut.json");
  EXPECT_EQ(Orvane({"--port", pty_, "restore", Path("cut.json")}).status, 0);
}

TEST_F(CliChecksTest, OfflineSetOnAProfileRefusesWhatSetRefuses) {
  WriteCutOffProfile("cut.json");
  Write("room.json", R"({"format": "orvane-configuration", "version": 1, "settings": {"basic.beep": true}})");
  // The file's text is kept before the refused command, so the comparison below catches even a
  // rewrite with equal settings but another layout.
  const std::string original = [&] {
    std::ifstream in(Path("room.json"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const Result refused = Orvane({"set", "--file", Path("room.json"), "network.gateway=0.0.0.0"});
  EXPECT_EQ(refused.status, 2) << refused.err;
  std::ifstream in(Path("room.json"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);
  // The same command goes through with --force, so the value alone was the cause of the refusal.
  EXPECT_EQ(Orvane({"set", "--file", Path("room.json"), "network.gateway=0.0.0.0", "--force"}).status, 0);
  // A profile that already names a cut-off value is not refused for keeping it.
  EXPECT_EQ(Orvane({"set", "--file", Path("cut.json"), "basic.beep=true"}).status, 0);
}

TEST_F(CliChecksTest, SetNamesEveryRefusedValue) {
  // Three unrelated faults: an address of three parts, a word that is no boolean and a port above
  // 65535. All three names must appear, so checking can't stop at the first.
  const Result refused = Orvane({"--port", pty_, "set", "network.ip=1.2.3", "basic.beep=maybe", "web.port=70000"});
  EXPECT_EQ(refused.status, 2);
  for (const char* name : {"network.ip:", "basic.beep:", "web.port:"})
    EXPECT_NE(refused.err.find(name), std::string::npos) << name << "\n" << refused.err;
}

TEST_F(CliChecksTest, ProjectorImportRefusesMalformedValuesWithNothingWritten) {
  // SERIAL_INFO alone earns two refusals, one for the baud rate and one for the parity. PWR is no
  // hex byte, and POWER_OFF has twenty bytes, 01 to 14 in hex.
  Write("Bad.ini",
        "[PROJECTOR]\n"
        "SERIAL_INFO=12345,8,1,7\n"
        "POWER_ON=A0 PWR 0D\n"
        "POWER_OFF=01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14\n");
  const sim::Bytes before = sim_.Memory();
  const Result refused = Orvane({"--port", pty_, "projector", "import", Path("Bad.ini")});
  // Malformed values in an imported file exit with 3, as for a file that can't be used, while the
  // cut-off values above exit with 2.
  EXPECT_EQ(refused.status, 3) << refused.err;
  for (const char* words : {"SERIAL_INFO: rs232.baud: expected one of 600", "SERIAL_INFO: rs232.parity:",
                            "POWER_ON: rs232.power_on.command: \"PWR\"", "POWER_OFF: rs232.power_off.command: a command"})
    EXPECT_NE(refused.err.find(words), std::string::npos) << words << "\n" << refused.err;
  EXPECT_EQ(sim_.Memory(), before);
}

}  // namespace
}  // namespace clitest
