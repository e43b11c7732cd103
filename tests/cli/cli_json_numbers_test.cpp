// JSON a script can trust: every number a number, the texts a person wrote still read, and
// one key pair (before: the controller; after: the other side) in diff and restore.
#include <QJsonArray>
#include <QJsonObject>

#include "cli_fixture.h"

namespace clitest {
namespace {

TEST_F(CliTest, NumbersAreNumbersAndFilesWithNumbersAsTextsStillRead) {
  SetSimValue("rs232.baud", "19200");
  SetSimValue("rs232.stop_bits", "1.5");
  const Result read = Orvane({"--json", "read"});
  ASSERT_EQ(read.status, 0) << read.err;
  const QJsonObject settings = read.Json()["settings"].toObject();
  for (const char* name : {"rs232.baud", "rs232.data_bits", "rs232.stop_bits", "rs232.power_on.count",
                           "rs232.power_on.interval", "motor.on.screen.time"}) {
    EXPECT_TRUE(settings[name].isDouble()) << name << " is not a number";
    EXPECT_EQ(settings[name].toDouble(-1), std::stod(SimValue(name))) << name;
  }
  EXPECT_EQ(settings["rs232.parity"].toString(), "NONE");  // a choice that is a word stays one

  // A profile written by hand with the texts, and one with the numbers, name the same values.
  Write("texts.json", R"({"format": "orvane-configuration", "version": 1, "settings":
      {"rs232.baud": "19200", "rs232.stop_bits": "1.5", "rs232.power_on.interval": "1.5"}})");
  Write("numbers.json", R"({"format": "orvane-configuration", "version": 1, "settings":
      {"rs232.baud": 19200, "rs232.stop_bits": 1.5, "rs232.power_on.interval": 1.5}})");
  for (const char* file : {"texts.json", "numbers.json"}) {
    const Result same = Orvane({"diff", Path(file), "--exit-code"});
    EXPECT_EQ(same.status, 0) << file << ": " << same.err << same.out;
  }
}

TEST_F(CliTest, DiffAndRestoreNameTheControllerBeforeAndTheFileAfter) {
  SetSimValue("rs232.baud", "9600");
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  SetSimValue("rs232.baud", "38400");
  const Result diff = Orvane({"--json", "diff", Path("room.json")});
  const Result plan = Orvane({"--json", "restore", "--dry-run", Path("room.json")});
  ASSERT_EQ(diff.status, 0) << diff.err;
  ASSERT_EQ(plan.status, 0) << plan.err;
  const QJsonObject differ = diff.Json()["differ"].toArray().at(0).toObject();
  const QJsonObject change = plan.Json()["would_write"].toArray().at(0).toObject();
  for (const QJsonObject& entry : {differ, change}) {
    EXPECT_EQ(entry["name"].toString(), "rs232.baud");
    EXPECT_EQ(entry["before"], QJsonValue(38400));
    EXPECT_EQ(entry["after"], QJsonValue(9600));
  }
  // The older names stay beside them for the scripts that read them.
  EXPECT_EQ(differ["left"], differ["before"]);
  EXPECT_EQ(differ["right"], differ["after"]);
  EXPECT_EQ(change["controller"], change["before"]);
  EXPECT_EQ(change["file"], change["after"]);
  EXPECT_EQ(diff.Json()["before"].toString(), "controller");
}

}  // namespace
}  // namespace clitest
