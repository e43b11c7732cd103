// What orvane prints: output nobody reads never stops an operation on the controller,
// progress is 100 % only on success, and outside text is printed escaped.
#include <cstdio>

#include "cli/console.h"
#include "cli/progress.h"
#include "cli_fixture.h"
#include "sim/sim_types.h"

namespace clitest {
namespace {

class CliOutputTest : public CliTest {
 protected:
  // A saved configuration, and the controller changed in three blocks away from it.
  void SaveAndChange() {
    ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
    saved_ = sim_.Memory();
    SetSimValue("basic.beep", SimValue("basic.beep") == "true" ? "false" : "true");
    SetSimValue("web.path", "/elsewhere");
    SetSimValue("projector.name", "Changed");
    changed_ = sim_.Memory();
  }

  sim::Bytes saved_;
  sim::Bytes changed_;
};

// `orvane restore F 2>&1 | head -c 30` once left the controller between two
// configurations: the first write to the closed pipe ended the process.
TEST_F(CliOutputTest, OutputNobodyReadsNeverStopsARestoreHalfway) {
  SaveAndChange();
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool close_out;
    bool close_err;
    const char* told_on_err;  // the reason, where it can still be told
  } cases[] = {
      {"both closed", {"restore", Path("room.json")}, true, true, nullptr},
      {"stdout closed", {"restore", Path("room.json")}, true, false, "standard output: not written (Broken pipe)"},
      {"stderr closed", {"--json", "restore", Path("room.json")}, false, true, nullptr},
  };
  for (const auto& c : cases) {
    sim_.LoadMemory(changed_);
    RunOptions options = Env();
    options.close_out = c.close_out;
    options.close_err = c.close_err;
    const Result run = RunOrvane(c.args, options);
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
    EXPECT_EQ(sim_.Memory(), saved_) << c.what;
    if (c.told_on_err) {
      EXPECT_NE(run.err.find(c.told_on_err), std::string::npos) << c.what << ": " << run.err;
    }
    if (!c.close_out) {
      // The result still arrives, and the JSON error object tells why the status is 1.
      const QJsonObject json = run.Json();
      EXPECT_EQ(json["read_back"].toBool(), true) << run.out;
      EXPECT_EQ(json["error"].toObject()["message"].toString(), "standard error: not written (Broken pipe)")
          << run.out;
    }
  }

  // A set with no reader at all writes, verifies and fails only for its lost result line.
  RunOptions closed = Env();
  closed.close_out = closed.close_err = true;
  const Result set = RunOrvane({"set", "projector.name=Hall B", "web.path=/b"}, closed);
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(SimValue("projector.name"), "Hall B");
  EXPECT_EQ(SimValue("web.path"), "/b");
}

// "restore: 100% (5/5 steps)" then "restore: failed" told the user it had worked.
TEST_F(CliOutputTest, ProgressIsAllDoneOnlyOnSuccess) {
  SaveAndChange();
  sim_.SetLostWriteAddress(config::FindSetting("projector.name")->Address());
  const Result failed = Orvane({"restore", Path("room.json")});
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(failed.err.find("100%"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("restore: failed"), std::string::npos) << failed.err;

  sim_.SetLostWriteAddress(-1);
  const Result done = Orvane({"restore", Path("room.json")});
  EXPECT_EQ(done.status, 0) << done.err;
  const auto all = done.err.find("restore: 100%");
  EXPECT_NE(all, std::string::npos) << done.err;
  EXPECT_NE(done.err.find("restore: done", all), std::string::npos) << done.err;
}

// The bar drawn on a terminal follows the same rule.
TEST(CliProgressBar, ShowsAllDoneOnlyOnceSucceeded) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  cli::Console console(sink, sink);
  cli::Progress progress(console, "restore", 5, "steps");
  progress.Update(5);
  EXPECT_EQ(progress.BarText(5, std::chrono::seconds(1)).find("100%"), std::string::npos);
  EXPECT_NE(progress.BarText(5, std::chrono::seconds(1)).find(" 99%"), std::string::npos);
  progress.Succeed();
  EXPECT_NE(progress.BarText(5, std::chrono::seconds(1)).find("100%"), std::string::npos);
  std::fclose(sink);
}

TEST(CliPrintable, EscapesWhatATerminalWouldActOnAndNothingElse) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/tmp/room.json", "/tmp/room.json"},
      {"회의실 A", "회의실 A"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // U+FFFD written out is text
      {"a\nsaved b", "a\\nsaved b"},
      {"\t\r", "\\t\\r"},
      {"\x1b[2J", "\\x1B[2J"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7f", "\\x7F"},
      {"C:\\new", "C:\\\\new"},  // a backslash of the text can't pass for an escape
      {"\xff\xfe", "\\xFF\\xFE"},
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate is not UTF-8
      {"\xe2\x80\xae", "\\u202E"},
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
      {"\xc2\x9b" "2J", "\\u009B2J"},  // C1 CSI
  };
  for (const auto& c : cases) EXPECT_EQ(cli::Printable(c.text), c.shown) << c.shown;
}

// A path, device or host name with a line break once printed raw and could forge a line.
TEST_F(CliOutputTest, OutsideTextIsPrintedEscaped) {
  const std::string forged = Path("a\nsaved b.json");
  const Result saved = Orvane({"backup", forged});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "saved " + folder_ + "/a\\nsaved b.json\n");

  const struct {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{"read", "--file", Path("no\x1b[2J.json")}, "no\\x1B[2J.json"},
      {{"--port", "/dev/no\nsuch", "info"}, "/dev/no\\nsuch"},
      {{"--host", "ev\xe2\x80\xaeil", "info"}, "ev\\u202Eil"},
      {{"set", "x\ny"}, "'x\\ny' is not NAME=VALUE"},
      {{"get", "no\rsuch"}, "unknown setting 'no\\rsuch'"},
      {{"flash", Path("fw\n.hex")}, "fw\\n.hex"},
  };
  for (const auto& c : cases) {
    const Result run = Orvane(c.args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(c.shown), std::string::npos) << c.shown << ": " << run.err;
    // Each line of the message is the tool's own.
    for (std::size_t line = 0; line < run.err.size(); line = run.err.find('\n', line) + 1) {
      if (run.err.compare(line, 4, "Try ") == 0) continue;
      EXPECT_EQ(run.err.compare(line, 8, "orvane: "), 0) << c.shown << ": " << run.err;
    }
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err.find("\xe2\x80\xae"), std::string::npos);
  }
}

// A right-to-left override would show one host name as another; a lone surrogate in a
// file was stored as '?'. Both are refused as a control character is.
TEST_F(CliOutputTest, TextSettingsRefuseBidiControlsAndLoneSurrogates) {
  const Result set = Orvane({"set", "web.host=moc.\xe2\x80\xae" "evil"});
  EXPECT_EQ(set.status, 2) << set.err;
  EXPECT_NE(set.err.find("web.host: the text holds a control character"), std::string::npos) << set.err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kBlockWrite), 0);

  for (const char* text : {R"(a\ud800b)", R"(a\udc00)", R"(\u2066x)"}) {
    Write("p.json", std::string(R"({"format":"orvane-configuration","version":1,"settings":{"projector.name":")") +
                        text + "\"}}");
    const Result restore = Orvane({"restore", Path("p.json")});
    EXPECT_EQ(restore.status, 3) << text << ": " << restore.err;
    EXPECT_NE(restore.err.find("projector.name: the text holds a control character"), std::string::npos)
        << text << ": " << restore.err;
  }
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kBlockWrite), 0);
  // A pair is one character, and stored.
  Write("p.json", R"({"format":"orvane-configuration","version":1,"settings":{"projector.name":"\ud83d\ude00"}})");
  EXPECT_EQ(Orvane({"restore", Path("p.json")}).status, 0);
  EXPECT_EQ(SimValue("projector.name"), "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace clitest
