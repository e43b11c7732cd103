// orvane as a script drives it: options anywhere before "--", typed JSON that restore and
// diff take back, the error object, exact restores, refused network settings, signals and
// the messages a log reader relies on.
#include <signal.h>

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <fstream>

#include "cli_fixture.h"
#include "config/configuration_file.h"
#include "orvane_version.h"

namespace clitest {
namespace {

using sim::Request;

// Runs the tool as a script would and checks what a script can rely on: exit status, standard
// output and standard error, each on its own. The state is the simulated controller's memory and
// the files in the test's folder; most tests first save a backup or write a profile, then change
// one side and compare. Status 0 is success, 2 a wrong command line or a refused value, 3 a file
// that can't be used, and 1 a controller that doesn't answer or, with diff --exit-code, a
// difference. HiddenOffset supports the test of exact restores.
TEST_F(CliTest, OptionsStandAnywhereBeforeTheDoubleDash) {
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  const std::string file = Path("room.json");
  const std::string name = SimValue("projector.name");
  // One request in five spellings: the file option before the command, after it and joined with
  // "=", and --json at either end. The answer must not depend on the place.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--file", file, "get", "projector.name"},
           {"get", "--file", file, "projector.name"},
           {"get", "projector.name", "--file=" + file},
           {"--json", "get", "projector.name", "--file", file},
           {"get", "projector.name", "--file", file, "--json"},
       }) {
    const Result run = Orvane(args);
    ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
    // The same value is expected either way, but as a member of an object with --json and as a
    // bare line without it.
    const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
    if (json) {
      EXPECT_EQ(run.Json()["projector.name"].toString().toStdString(), name);
    } else {
      EXPECT_EQ(run.out, name + "\n");
    }
  }
  // After "--" an option's spelling is an operand: here a setting name nobody has.
  const Result ended = Orvane({"--file", file, "get", "--", "--json"});
  EXPECT_EQ(ended.status, 2);
  EXPECT_NE(ended.err.find("unknown setting '--json'"), std::string::npos) << ended.err;
  EXPECT_EQ(ended.out, "");
  // An option of another command is not this one's.
  const Result foreign = Orvane({"--dry-run", "get", "projector.name"});
  // The option stands before the command here, so whether it belongs can be judged only once the
  // command is known.
  EXPECT_EQ(foreign.status, 2);
  EXPECT_NE(foreign.err.find("unknown option --dry-run"), std::string::npos) << foreign.err;
}

TEST_F(CliTest, JsonIsTypedAndReadGivesAFileThatRestoreAndDiffTake) {
  // Both values are chosen to differ from what the later set writes, true against false and 42
  // against 7, so the restore has exactly two settings to put back.
  SetSimValue("basic.beep", "true");
  SetSimValue("motor.on.screen.time", "42");
  const Result get = Orvane({"--json", "get", "basic.beep", "motor.on.screen.time", "projector.name", "network.ip"});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_TRUE(get.Json()["basic.beep"].isBool());
  // toInt gives its default for anything but a number, so a quoted "42" would come back as -1 and
  // fail.
  EXPECT_EQ(get.Json()["motor.on.screen.time"].toInt(-1), 42);
  EXPECT_TRUE(get.Json()["projector.name"].isString());
  EXPECT_EQ(get.Json()["network.ip"].toString().toStdString(), SimValue("network.ip"));

  const Result read = Orvane({"read", "--json"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.Json()["format"].toString(), "orvane-configuration");
  // QJsonValue compares type as well as content: the text "true" wouldn't equal this.
  EXPECT_EQ(read.Json()["settings"].toObject()["basic.beep"], QJsonValue(true));
  EXPECT_EQ(read.Json()["settings"].toObject()["motor.on.screen.time"], QJsonValue(42));
  // The output is saved just as printed, which proves that a script may redirect it to a file and
  // use that as a configuration.
  Write("read.json", read.out);
  const Result same = Orvane({"diff", Path("read.json"), "--exit-code"});
  EXPECT_EQ(same.status, 0) << same.err << same.out;
  // Taken before the set, this is the memory the restore has to reproduce byte for byte.
  const sim::Bytes before = sim_.Memory();
  ASSERT_EQ(Orvane({"set", "basic.beep=false", "motor.on.screen.time=7"}).status, 0);
  const Result plan = Orvane({"--json", "restore", "--dry-run", Path("read.json")});
  ASSERT_EQ(plan.status, 0) << plan.err;
  // The dry run only lists the two settings; the real restore below still finds both to write.
  EXPECT_EQ(plan.Json()["would_write"].toArray().size(), 2);
  ASSERT_EQ(Orvane({"restore", Path("read.json")}).status, 0);
  EXPECT_EQ(sim_.Memory(), before);
  // The offline read of that file gives the same document, apart from when it was saved.
  const Result offline = Orvane({"--json", "read", "--file", Path("read.json")});
  EXPECT_EQ(offline.Json()["settings"], read.Json()["settings"]);
  EXPECT_EQ(offline.Json()["image"], read.Json()["image"]);
}

TEST_F(CliTest, FailuresWithJsonPrintTheErrorObject) {
  // The cases fail at different stages: a setting name that doesn't exist, an option refused
  // before any command is given, and a file that can't be opened.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--json", "get", "no.such"}, 2},
      {{"--json", "--bogus"}, 2},
      {{"--json", "read", "--file", "/nonexistent/room.json"}, 3},
  };
  for (const auto& c : cases) {
    const Result run = Orvane(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1];
    const QJsonObject error = run.Json()["error"].toObject();
    // The status inside the object has to equal the exit status, so a script can use either.
    EXPECT_EQ(error["status"].toInt(), c.status) << run.out;
    EXPECT_FALSE(error["message"].toString().isEmpty()) << run.out;
    EXPECT_FALSE(run.err.empty());  // still told on standard error
  }
  sim_.SetSilent(true);
  // Called with --host so that the request goes over the network, where the silenced simulator
  // leaves it unanswered.
  const Result silent = RunOrvane({"--json", "--host", udp_, "info"}, Env());
  EXPECT_EQ(silent.status, 1);
  EXPECT_EQ(silent.Json()["error"].toObject()["status"].toInt(), 1) << silent.out;
}

// An image offset that no setting shows: changing it changes no setting's value.
int HiddenOffset(const config::Image& image) {
  for (std::size_t offset = 0; offset < image.size(); ++offset) {
    config::Image changed = image;
    // The XOR flips bits 1, 3, 4 and 6 of one byte. A byte counts as hidden for exactly this
    // change, so the test below has to apply the same 0x5A.
    changed[offset] ^= 0x5A;
    bool shown = false;
    for (const config::Setting& setting : config::AllSettings())
      shown = shown || !config::SameValue(setting, image, changed);
    if (!shown) return static_cast<int>(offset);
  }
  // Reached when each offset shows in at least one setting; the caller checks for it before using
  // the result as an index.
  return -1;
}

TEST_F(CliTest, RestorePutsBackEveryByteAndSaysHowManyOthers) {
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  const sim::Bytes saved = sim_.Memory();
  config::Image image{};
  std::copy(saved.begin(), saved.end(), image.begin());
  const int hidden = HiddenOffset(image);
  ASSERT_GE(hidden, 0) << "every byte shows in some setting";
  sim::Bytes changed = saved;
  // The controller now differs from the backup in one byte, and in no setting's value.
  changed[static_cast<std::size_t>(hidden)] ^= 0x5A;
  sim_.LoadMemory(changed);

  // The dry run has to announce the byte although its list of settings is empty; otherwise a user
  // would think there was nothing to restore.
  const Result dry = Orvane({"restore", Path("room.json"), "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("1 other byte that no setting shows"), std::string::npos) << dry.out;
  EXPECT_EQ(Orvane({"--json", "restore", "--dry-run", Path("room.json")}).Json()["other_bytes"].toInt(), 1);

  const Result run = Orvane({"restore", Path("room.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The count of settings stays 0 while the hidden byte is still written, and the comparison below
  // shows that it reached the controller.
  EXPECT_NE(run.out.find("0 settings and 1 other byte written in 1 write"), std::string::npos) << run.out;
  EXPECT_EQ(sim_.Memory(), saved);
  // After the first restore nothing differs, so the second says so instead of reporting a write.
  const Result again = Orvane({"restore", Path("room.json")});
  EXPECT_NE(again.err.find("already holds every byte"), std::string::npos) << again.err;
}

TEST_F(CliTest, DiffOfAPartialProfileOnEitherSideAndItsExitCode) {
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  // The profile gets the opposite of the present value, so there is one difference whatever the
  // simulator starts with.
  const bool beep = SimValue("basic.beep") == "true";
  Write("profile.json", std::string(R"({"format": "orvane-configuration", "version": 1, "settings": {"basic.beep": )") +
                            (beep ? "false" : "true") + "}}");
  // The arrow runs from the first side to the second. With one file given, the controller is the
  // first side and the file the second.
  const std::string line = std::string("basic.beep: ") + (beep ? "true -> false" : "false -> true") + "\n";
  const std::string reverse = std::string("basic.beep: ") + (beep ? "false -> true" : "true -> false") + "\n";
  // Only settings the profile names are compared, so the rest of the backup yields no lines. The
  // third and fourth cases differ in --exit-code alone: a difference ends with 0 without it and
  // with 1 with it.
  const struct {
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      {{"diff", Path("profile.json")}, line, 0},
      {{"diff", Path("room.json"), Path("profile.json")}, line, 0},
      {{"diff", Path("profile.json"), Path("room.json")}, reverse, 0},
      {{"diff", Path("profile.json"), Path("room.json"), "--exit-code"}, reverse, 1},
      {{"diff", Path("room.json"), "--exit-code"}, "", 0},
  };
  for (const auto& c : cases) {
    const Result run = Orvane(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1] << " " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[1];
  }
}

TEST_F(CliTest, SettingsThatCutTheControllerOffAreRefusedUnlessForced) {
  // A fixed address, so the address rules apply.
  SetSimValue("network.dhcp", "false");
  // Address, mask and gateway fit together here, so each case below breaks one rule and the reason
  // reported can only be that one.
  SetSimValue("network.ip", "192.168.1.20");
  SetSimValue("network.subnet_mask", "255.255.255.0");
  SetSimValue("network.gateway", "192.168.1.1");
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  const struct {
    const char* assignment;
    const char* reason;
  } cases[] = {
      {"network.mac=FF:FF:FF:FF:FF:FF", "broadcast or multicast"},
      {"network.mac=01:00:5E:00:00:01", "broadcast or multicast"},
      {"network.ip=0.0.0.0", "IP address is 0.0.0.0"},
      {"network.subnet_mask=255.0.255.0", "not contiguous"},
      {"network.gateway=255.255.255.255", "gateway is 0.0.0.0 or 255.255.255.255"},
      {"network.gateway=10.0.0.1", "outside the subnet"},
  };
  for (const auto& c : cases) {
    // The rules hold for the controller and for a saved file alike. The refused edits are expected
    // to leave room.json usable, as later cases open it again.
    for (const bool offline : {false, true}) {
      std::vector<std::string> args{"set", c.assignment};
      if (offline) args.insert(args.end(), {"--file", Path("room.json")});
      const Result run = Orvane(args);
      EXPECT_EQ(run.status, 2) << c.assignment;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(sim_.GetStats().Count(Request::kBlockWrite), 0);
  // An address moved with its gateway in one command stays reachable.
  EXPECT_EQ(Orvane({"set", "network.ip=10.0.0.20", "network.gateway=10.0.0.1", "network.subnet_mask=255.255.255.0"}).status, 0);
  // The same gateway was refused above; --force alone lets it through, and the simulator's memory
  // confirms that it was written.
  const Result forced = Orvane({"set", "network.gateway=255.255.255.255", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(SimValue("network.gateway"), "255.255.255.255");
}

TEST_F(CliTest, MessagesNameWritesInHexWithTheirSettingAndCountRight) {
  // The present value is flipped so that there is one setting to write; the counts in the message
  // can then be matched exactly, singular forms included.
  const Result one = Orvane({"set", "basic.beep=" + std::string(SimValue("basic.beep") == "true" ? "false" : "true")});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "set: 1 setting written in 1 write and verified by read-back\n");

  // The pointer is dereferenced at once, so the name has to be one that FindSetting knows.
  const config::Setting& name = *config::FindSetting("projector.name");
  // The loss has to be arranged before the command runs; it applies to a write at the address
  // where the name begins.
  sim_.SetLostWriteAddress(name.Address());
  const Result lost = Orvane({"set", "projector.name=Hall C"});
  EXPECT_NE(lost.status, 0);
  char address[8];
  // At least three upper-case digits, padded with zeros: address 0x22 is written 0x022. The eight
  // bytes hold the prefix, up to five digits and the terminator.
  std::snprintf(address, sizeof address, "0x%03X", name.Address());
  EXPECT_NE(lost.err.find(std::string("projector.name (") + address + ") was not acknowledged"), std::string::npos)
      << lost.err;
}

TEST_F(CliTest, HostMistakesAreAlwaysUsageErrors) {
  // Bad characters, too many parts, a part above 255, ports outside 1 to 65535, and an empty port
  // or host.
  for (const char* host : {"a b", "1.2.3.4.5", "300.1.1.1", "host:0", "host:99999", "host:", ":65535", "x_y"}) {
    const Result run = Orvane({"--host", host, "info"});
    EXPECT_EQ(run.status, 2) << host << ": " << run.err;
    // The simulator's log stays empty after each run, so the mistake is found before anything is
    // sent.
    EXPECT_EQ(sim_.GetStats().log.size(), 0u);
  }
}

TEST_F(CliTest, FlashTellsWhyAFileIsRefused) {
  std::filesystem::create_directory(Path("folder"));
  { std::ofstream(Path("huge.bin")) << std::string((1 << 20) + 1, ':'); }
  // The huge file holds 1,048,577 bytes, one more than 1 MiB. Its stream is closed at the end of
  // the braces above, so the file is complete before the tool opens it.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {Path("missing.bin"), "no such file"},
      {Path("folder"), "a folder"},
      {Path("huge.bin"), "too large"},
  };
  for (const auto& c : cases) {
    const Result run = Orvane({"flash", c.path});
    // All three are mistakes about the file, so they end with 3 and not with the usage status 2.
    EXPECT_EQ(run.status, 3) << c.path;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

TEST_F(CliTest, QuietLeavesOutProgress) {
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  // The change gives the restore something to write; with nothing to do, missing progress would
  // prove little.
  ASSERT_EQ(Orvane({"set", "web.path=/elsewhere"}).status, 0);
  const Result run = Orvane({"-q", "restore", Path("room.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Progress belongs on standard error and is left out, while the result on standard output stays.
  EXPECT_EQ(run.err.find("restore: 100%"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("verified"), std::string::npos);
}

TEST_F(CliTest, VersionIsTheBuildsOne) {
  // The window's line and the package take the same ORVANE_VERSION (tests/app checks the window).
  EXPECT_EQ(Orvane({"--version"}).out, std::string("orvane ") + ORVANE_VERSION + "\n");
  // After a command, -V still prints the version in place of that command's own output.
  EXPECT_EQ(Orvane({"info", "-V"}).out, std::string("orvane ") + ORVANE_VERSION + "\n");
}

}  // namespace
}  // namespace clitest
