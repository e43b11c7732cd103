// orvane end to end: the real executable against the simulated controller.
#include <QJsonArray>

#include "cli_fixture.h"
#include "config/configuration_file.h"
#include "config/setting_names.h"
#include "serial/pty_pair.h"

namespace clitest {
namespace {

using sim::Request;

// The same commands over both links.
class CliLinkTest : public CliTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter is true for the network and false for the serial line.
  std::vector<std::string> Link() const {
    return GetParam() ? std::vector<std::string>{"--host", udp_} : std::vector<std::string>{"--port", pty_};
  }
  // The link options go in front of the command, as they belong to the tool and not to one
  // command.
  Result On(std::vector<std::string> args) const {
    std::vector<std::string> all = Link();
    all.insert(all.end(), args.begin(), args.end());
    return Orvane(all);
  }
};

TEST_P(CliLinkTest, InfoAndReadReportTheController) {
  const Result info = On({"info", "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.Json()["firmware"].toString(), "2.1.20.24");
  // Bytes 8 to 11 of the simulator's information block are the IP address, one byte for each part.
  EXPECT_EQ(info.Json()["addresses"].toObject()["ip"].toString().toStdString(),
            std::to_string(sim_.Info()[8]) + "." + std::to_string(sim_.Info()[9]) + "." +
                std::to_string(sim_.Info()[10]) + "." + std::to_string(sim_.Info()[11]));

  // The value is put into the simulator directly, so the listing is checked against something the
  // tool didn't write.
  SetSimValue("projector.name", "Room 12");
  const Result listing = On({"read", "--json"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const QJsonObject settings = listing.Json()["settings"].toObject();
  // The equal count together with the loop below shows that the listing has each known setting
  // once and nothing else.
  EXPECT_EQ(settings.size(), static_cast<int>(config::AllSettings().size()));
  for (const config::Setting& setting : config::AllSettings())
    EXPECT_EQ(settings[QString::fromUtf8(setting.name.data(), static_cast<int>(setting.name.size()))],
              config::JsonValueOf(setting, SimValue(std::string(setting.name))))
        << setting.name;

  const Result get = On({"get", "projector.name", "network.ip"});
  ASSERT_EQ(get.status, 0) << get.err;
  // get prints bare values, one on a line, in the order asked and without names, so that a script
  // can use them as they are.
  EXPECT_EQ(get.out, "Room 12\n" + SimValue("network.ip") + "\n");
}

TEST_P(CliLinkTest, SetWritesEachSettingAndReadsItBack) {
  const Result run = On({"set", "basic.beep=false", "motor.on.screen.time=42", "projector.name=Hall B", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SimValue("basic.beep"), "false");
  EXPECT_EQ(SimValue("motor.on.screen.time"), "42");
  EXPECT_EQ(SimValue("projector.name"), "Hall B");
  // One for each of the three settings given, counted after the read-back.
  EXPECT_EQ(run.Json()["verified"].toInt(), 3);
  EXPECT_TRUE(run.Json()["read_back"].toBool());
  // Read twice to connect (the second proves the first) and once to verify.
  EXPECT_EQ(sim_.GetStats().Count(Request::kReadAll), 3);
}

TEST_P(CliLinkTest, RunSendsTheFunctionsSelector) {
  const Result run = On({"run", "input-3"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The count is asserted first: a repeated command would run the function twice, and the index
  // below needs an entry.
  ASSERT_EQ(sim_.GetStats().run_selectors.size(), 1u);
  EXPECT_EQ(sim_.GetStats().run_selectors[0], 19);
}

// Over the network the status is asked for; a serial controller sends it only by itself,
// so there it is not known rather than shown as zeros.
TEST_P(CliLinkTest, InfoShowsTheStatusOnlyWhenItIsKnown) {
  sim_.SetStatusBytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08});
  const Result info = On({"info", "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  // The parameter tells the link: the eight bytes set above must come back in order over the
  // network.
  if (GetParam()) {
    EXPECT_EQ(info.Json()["status"].toString().toStdString(), "11 22 33 44 55 66 77 08");
  } else {
    // In JSON an unknown status is null, and in the text it is said in words, so neither form can
    // be taken for a real value.
    EXPECT_TRUE(info.Json()["status"].isNull()) << info.out;
    const Result text = On({"info"});
    EXPECT_NE(text.out.find("status    not known"), std::string::npos) << text.out;
  }
}

// A write whose reply does not come goes out again, twice by default; the failure then
// names the setting and its address.
TEST_P(CliLinkTest, UnansweredWriteIsRepeatedAsOftenAsAskedAndNamesTheSetting) {
  const config::Setting& beep = *config::FindSetting("basic.beep");
  // Writes to this one address get no acknowledgement, while the rest of the simulator goes on
  // working, so the connection itself succeeds.
  sim_.SetLostWriteAddress(beep.Address());
  char address[8];
  // The message shows the address with at least three hex digits, so the expected text is built
  // from the setting's own address and follows it if it moves.
  std::snprintf(address, sizeof address, "0x%03X", static_cast<unsigned>(beep.Address()));
  struct Case {
    std::vector<std::string> retries;
    int writes;
  };
  int before = 0;
  // The expected writes are the first try plus the repeats: by default 1 + 2 = 3, with 0 repeats
  // 1, with 1 repeat 2. The last case also covers the form with an equals sign.
  for (const Case& c : {Case{{}, 3}, Case{{"--retries", "0"}, 1}, Case{{"--retries=1"}, 2}}) {
    std::vector<std::string> args = Link();
    args.insert(args.end(), c.retries.begin(), c.retries.end());
    args.insert(args.end(), {"set", "basic.beep=false"});
    const Result run = Orvane(args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("basic.beep (" + std::string(address) + ") was not acknowledged"), std::string::npos)
        << run.err;
    // The simulator counts over the whole test, so each run's share is the difference from the
    // count before it: totals of 3, 4 and 6 give 3, 1 and 2.
    const int writes = sim_.GetStats().Count(Request::kBlockWrite);
    EXPECT_EQ(writes - before, c.writes) << (c.retries.empty() ? "default" : c.retries.back());
    before = writes;
  }
  // A count that is no number is a usage error.
  EXPECT_EQ(Orvane({"--retries", "many", "info"}).status, 2);
}

// Gives the two runs the names Serial and Network in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(SerialAndNetwork, CliLinkTest, ::testing::Values(false, true),
                         [](const auto& param_info) { return param_info.param ? "Network" : "Serial"; });

TEST_F(CliTest, BadValuesAndNamesAreUsageErrorsAndWriteNothing) {
  // The first case puts a good value before one that is out of range: writing as the arguments are
  // read would change the beep setting before the fault is found.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"set", "basic.beep=false", "motor.on.screen.time=241"},  // every value checked first
           {"set", "network.ip=300.1.1.1"},
           {"set", "no.such=1"},
           {"set", "basic.beep"},
           {"get", "no.such"},
       }) {
    const Result run = Orvane(args);
    EXPECT_EQ(run.status, 2) << args[1] << ": " << run.err;
    EXPECT_FALSE(run.err.empty());
  }
  // The count covers all the cases above, so not one of them wrote a block.
  EXPECT_EQ(sim_.GetStats().Count(Request::kBlockWrite), 0);
}

TEST_F(CliTest, BackupAndRestoreBringBackTheSettings) {
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  // This snapshot is what the restore at the end must reproduce byte for byte.
  const sim::Bytes saved = sim_.Memory();
  ASSERT_EQ(Orvane({"set", "basic.beep=false", "web.path=/other", "network.ip=10.1.1.1", "--force"}).status, 0);

  const Result dry = Orvane({"restore", Path("room.json"), "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  // A dry run lists each change as the name, the controller's value and the file's value.
  EXPECT_NE(dry.out.find("web.path: /other -> "), std::string::npos) << dry.out;
  // The memory still differs from the saved one, so the dry run wrote nothing.
  EXPECT_NE(sim_.Memory(), saved);

  const Result run = Orvane({"restore", Path("room.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The file is this controller's own, so its network identity is restored as well.
  EXPECT_EQ(sim_.Memory(), saved);
  EXPECT_NE(run.err.find("restore: 100%"), std::string::npos) << "plain progress lines: " << run.err;
}

TEST_F(CliTest, RestoreKeepsMacAndIdentityOfAnotherController) {
  // The file is taken first and the simulator then changed into another box, so the file is the
  // foreign one when it is restored.
  ASSERT_EQ(Orvane({"backup", Path("other.json")}).status, 0);
  const std::string other_ip = SimValue("network.ip");
  // Another box: its own MAC, address and index, and a different beep setting.
  SetSimValue("network.mac", "02:00:00:00:00:07");
  SetSimValue("network.ip", "10.0.0.7");
  SetSimValue("web.index", "room-7");
  SetSimValue("basic.beep", "false");

  // Without options the ordinary settings come over, here the beep, but MAC, address and index
  // stay those of the box.
  ASSERT_EQ(Orvane({"restore", Path("other.json")}).status, 0);
  EXPECT_EQ(SimValue("basic.beep"), "true");
  EXPECT_EQ(SimValue("network.mac"), "02:00:00:00:00:07");
  EXPECT_EQ(SimValue("network.ip"), "10.0.0.7");
  EXPECT_EQ(SimValue("web.index"), "room-7");

  // The identity option brings the address over but still leaves the MAC alone, which has an
  // option of its own because two boxes with one MAC clash on a network.
  ASSERT_EQ(Orvane({"restore", Path("other.json"), "--with-identity"}).status, 0);
  EXPECT_EQ(SimValue("network.ip"), other_ip);
  EXPECT_EQ(SimValue("network.mac"), "02:00:00:00:00:07");
  ASSERT_EQ(Orvane({"restore", Path("other.json"), "--with-mac"}).status, 0);
  EXPECT_NE(SimValue("network.mac"), "02:00:00:00:00:07");
}

TEST_F(CliTest, PartialProfileChangesOnlyWhatItNames) {
  Write("profile.json",
        R"({"format":"orvane-configuration","version":1,"settings":{"basic.beep":false,"projector.name":"Lab"}})");
  const sim::Bytes before = sim_.Memory();
  const Result run = Orvane({"restore", Path("profile.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SimValue("basic.beep"), "false");
  EXPECT_EQ(SimValue("projector.name"), "Lab");
  sim::Bytes after = sim_.Memory();
  // Only the beep bit and the name's field changed.
  int changed = 0;
  // Counts the bytes that changed outside the two places allowed: byte 0, which holds the beep
  // bit, and bytes 58 to 77, the name's field of 20 bytes. A change at 57 or 78 would count, one
  // at 58 would not.
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i] && i != 0 && (i < 58 || i > 77);
  EXPECT_EQ(changed, 0);
  // After the restore the controller agrees with all that the profile names, so the comparison
  // prints nothing, though the profile leaves most settings out.
  const Result diff = Orvane({"diff", Path("profile.json")});
  EXPECT_EQ(diff.status, 0);
  EXPECT_EQ(diff.out, "");
}

TEST_F(CliTest, ReadBackMismatchExitsFourAndNamesTheSetting) {
  sim_.SetLostWriteAddress(0x112);  // the projector name's write is lost on the line
  const Result run = Orvane({"set", "projector.name=Lost", "basic.beep=false", "--json"});
  EXPECT_EQ(run.status, 4) << run.err;
  const QJsonArray not_verified = run.Json()["not_verified"].toArray();
  // Only the lost setting may be listed; the beep setting in the same command is still written and
  // verified.
  ASSERT_EQ(not_verified.size(), 1);
  EXPECT_EQ(not_verified[0].toObject()["name"].toString(), "projector.name");
  EXPECT_NE(run.err.find("projector.name reads back"), std::string::npos) << run.err;
  EXPECT_EQ(SimValue("basic.beep"), "false");
}

TEST_F(CliTest, OfflineEditingOfASavedFile) {
  ASSERT_EQ(Orvane({"backup", Path("a.json")}).status, 0);
  sim_.Stop();  // nothing below may need the controller
  // Both settings are changed in the file itself, and the get below reads them back from there.
  ASSERT_EQ(Orvane({"set", "--file", Path("a.json"), "projector.name=Offline", "motor.on.screen.time=9"}).status, 0);
  const Result get = Orvane({"get", "--file", Path("a.json"), "projector.name", "motor.on.screen.time"});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "Offline\n9\n");
  // No controller now. The stopped simulator's pty number may already serve another
  // test's simulator, so the search is pointed at a device that does not exist.
  RunOptions gone = Env();
  gone.env["ORVANE_SERIAL_PORTS"] = Path("no-such-tty");
  ASSERT_EQ(RunOrvane({"backup", Path("b.json")}, gone).status, 1);

  // This profile has a single setting, while a.json is a full backup. Only settings that both name
  // can differ, so exactly one difference is expected.
  Write("p.json", R"({"format":"orvane-configuration","version":1,"settings":{"projector.name":"X"}})");
  const Result diff = Orvane({"diff", Path("a.json"), Path("p.json"), "--json"});
  // diff exits with 0 even though the files differ; a script has to look at the list, not at the
  // status.
  ASSERT_EQ(diff.status, 0) << diff.err;
  const QJsonArray differ = diff.Json()["differ"].toArray();
  ASSERT_EQ(differ.size(), 1);
  EXPECT_EQ(differ[0].toObject()["left"].toString(), "Offline");
  EXPECT_EQ(differ[0].toObject()["right"].toString(), "X");
  const Result listing = Orvane({"read", "--file", Path("p.json")});
  // Reading a partial file lists just what it names, not the remaining settings with made-up
  // values.
  EXPECT_EQ(listing.out, "projector.name=X\n");
}

TEST_F(CliTest, FilesThatCannotBeUsedExitThree) {
  Write("broken.json", "{ not json");
  // Well-formed JSON with a setting that doesn't exist. On the command line such a name exits with
  // 2, in a file with 3.
  Write("unknown.json", R"({"format":"orvane-configuration","version":1,"settings":{"no.such":1}})");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"restore", Path("broken.json")},
           {"restore", Path("missing.json")},
           {"diff", Path("unknown.json")},
           {"read", "--file", Path("broken.json")},
           {"set", "--file", Path("missing.json"), "basic.beep=true"},
       }) {
    const Result run = Orvane(args);
    EXPECT_EQ(run.status, 3) << args[0] << " " << args.back() << ": " << run.err;
  }
  EXPECT_EQ(sim_.GetStats().Count(Request::kBlockWrite), 0);
}

TEST_F(CliTest, NoControllerExitsOne) {
  // A port that opens normally but where nobody answers, so the failure comes from the missing
  // reply and not from opening the device.
  PtyPair silent;
  ASSERT_TRUE(silent.Ok());
  RunOptions env = Env();
  // The search is limited to this port; otherwise it could find the simulator and succeed.
  env.env["ORVANE_SERIAL_PORTS"] = silent.slave_path();
  const Result search = RunOrvane({"info"}, env);
  EXPECT_EQ(search.status, 1);
  EXPECT_NE(search.err.find("no controller answered"), std::string::npos) << search.err;
  const Result port = Orvane({"--port", silent.slave_path(), "read"});
  EXPECT_EQ(port.status, 1);
  // Nothing goes to standard output on failure, so a script can't take part of a listing for a
  // result.
  EXPECT_EQ(port.out, "");
  // The simulator stays up but stops answering, which is the network's counterpart of the silent
  // port.
  sim_.SetSilent(true);
  const Result host = Orvane({"--host", udp_, "info"});
  EXPECT_EQ(host.status, 1);
  EXPECT_NE(host.err.find("no controller answered at " + udp_), std::string::npos) << host.err;
  const Result missing = Orvane({"--port", "/dev/orvane-no-such-tty", "info"});
  EXPECT_EQ(missing.status, 1);
}

TEST_F(CliTest, SearchFindsTheControllerAmongSilentPorts) {
  PtyPair a, b;
  RunOptions env = Env();
  // The list is separated by colons and the simulator's port comes last, so the search must not
  // give up on the silent ones before it.
  env.env["ORVANE_SERIAL_PORTS"] = a.slave_path() + ":" + b.slave_path() + ":" + pty_;
  const Result run = RunOrvane({"info", "--json"}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Json()["link"].toString().toStdString(), pty_);
  // The port number from `ports` selects the same device.
  const Result ports = RunOrvane({"ports", "--json"}, env);
  const QJsonArray list = ports.Json()["ports"].toArray();
  ASSERT_EQ(list.size(), 3);
  // The third entry is the simulator's, as it was third in the list given above.
  const Result by_number = RunOrvane({"--port", std::to_string(list[2].toObject()["number"].toInt()), "info"}, env);
  EXPECT_EQ(by_number.status, 0) << by_number.err;
}

TEST_F(CliTest, FactoryResetKeepsABackupFirst) {
  // A name that the factory settings don't have, so that the backup can be told from the state
  // after the reset.
  SetSimValue("projector.name", "Before reset");
  const Result refused = Orvane({"factory-reset"});  // no terminal to ask on
  // Without --yes the command needs someone to ask; with no terminal it refuses instead of taking
  // silence for consent.
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(sim_.GetStats().Count(Request::kFactoryReset), 0);

  const Result run = Orvane({"factory-reset", "--yes", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(sim_.Memory(), sim::Simulator::FactoryMemory());
  const std::string backup = run.Json()["backup"].toString().toStdString();
  // rfind with position 0 matches only at the start, so this tests that the path begins with the
  // backup folder.
  ASSERT_EQ(backup.rfind(folder_ + "/data/orvane/backups/", 0), 0u) << backup;
  const Result get = Orvane({"get", "--file", backup, "projector.name"});
  // The old name in the file shows that the backup was made before the reset and not after it.
  EXPECT_EQ(get.out, "Before reset\n");
}

TEST_F(CliTest, UsageErrorsAndHelp) {
  // Among these are no command at all, an unknown option before and after the command, both links
  // at once, an option without its value, and a host that is only a port.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"frobnicate"},
           {"--bogus", "info"},
           {"info", "--bogus"},
           {"--port", pty_, "--host", udp_, "info"},
           {"--port"},
           {"--host", ":5000", "info"},
           {"run", "power-sideways"},
           {"restore"},
       }) {
    const Result run = Orvane(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]) << ": " << run.err;
    // Usage messages belong on the error stream, so standard output stays empty.
    EXPECT_EQ(run.out, "");
  }
  const Result help = Orvane({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("4  written, but the read-back did not match"), std::string::npos);
  // A command that is added to the tool has to be added here too, or its help goes unchecked.
  for (const char* command : {"ports", "scan", "info", "read", "get", "set", "backup", "restore", "diff", "projector", "run",
                              "flash", "factory-reset"}) {
    const Result own = Orvane({command, "--help"});
    EXPECT_EQ(own.status, 0) << command;
    EXPECT_NE(own.out.find(std::string("Usage: orvane [OPTION]... ") + command), std::string::npos) << command;
    // The options every command takes are listed in each command's help.
    EXPECT_NE(own.out.find("--json"), std::string::npos) << command;
  }
  EXPECT_EQ(Orvane({"--version"}).out.rfind("orvane ", 0), 0u);
  // None of the runs above sent the controller a single request, not even those that named a link:
  // the arguments are checked before anything is opened.
  EXPECT_EQ(sim_.GetStats().log.size(), 0u);
}

}  // namespace
}  // namespace clitest
