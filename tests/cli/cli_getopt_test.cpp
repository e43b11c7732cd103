// orvane's command line as getopt users type it: short options with attached values and
// in bundles, suggestions for mistyped words, and the completion of values.
#include <gtest/gtest.h>

#include "cli/arguments.h"
#include "cli/did_you_mean.h"
#include "cli_fixture.h"

namespace clitest {
namespace {

TEST(CliGetopt, ShortOptionsTakeAttachedValuesAndBundle) {
  const struct {
    std::vector<std::string> args;
    std::string port, host, command;
    bool quiet;
    std::vector<std::string> operands;
  } cases[] = {
      {{"-p/dev/ttyUSB0", "info"}, "/dev/ttyUSB0", "", "info", false, {}},
      {{"-H127.0.0.9", "info"}, "", "127.0.0.9", "info", false, {}},
      {{"-qH", "10.0.0.2:70", "info"}, "", "10.0.0.2:70", "info", true, {}},
      {{"info", "-qp3"}, "3", "", "info", true, {}},
      {{"-qp", "/dev/ttyACM0", "info"}, "/dev/ttyACM0", "", "info", true, {}},
      {{"-p", "/dev/ttyUSB1", "--quiet", "info"}, "/dev/ttyUSB1", "", "info", true, {}},
      // After "--" a bundle is an operand, as getopt leaves it.
      {{"get", "--", "-qH"}, "", "", "get", false, {"-qH"}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto line = cli::ParseCommandLine(c.args, nullptr, error);
    // The assertion ends the test on a failed parse, because the checks below dereference the
    // result.
    ASSERT_TRUE(line) << c.args.front() << ": " << error;
    EXPECT_EQ(line->global.port, c.port) << c.args.front();
    EXPECT_EQ(line->global.host, c.host) << c.args.front();
    EXPECT_EQ(line->global.command, c.command) << c.args.front();
    EXPECT_EQ(line->global.quiet, c.quiet) << c.args.front();
    EXPECT_EQ(line->args.operands, c.operands) << c.args.front();
  }
  // The command is found behind a bundle whose last letter takes the next word.
  std::vector<const std::vector<cli::OptionSpec>*> tables{&cli::GlobalOptionSpecs()};
  // The two calls differ in where H finds its value. In "-qH" it is the last letter, so "host" is
  // its value and "read" is the command; in "-Hhost" the value is attached, so the very next word
  // is the command.
  EXPECT_EQ(cli::FindCommandName({"-qH", "host", "read"}, tables), "read");
  EXPECT_EQ(cli::FindCommandName({"-Hhost", "read"}, tables), "read");

  std::string error;
  // Q is accepted and x is not, so the message has to name both the bad letter and the bundle it
  // was typed in.
  EXPECT_FALSE(cli::ParseCommandLine({"-qx", "info"}, nullptr, error));
  EXPECT_NE(error.find("-x in -qx"), std::string::npos) << error;
  // Here p ends the bundle and no word follows to serve as its value. The message uses the long
  // name even though the short one was typed.
  EXPECT_FALSE(cli::ParseCommandLine({"info", "-qp"}, nullptr, error));
  EXPECT_NE(error.find("--port needs a value"), std::string::npos) << error;
}

// Both a distance and a word length decide. "restroe" is one swap from "restore" and is accepted,
// yet "gt" is also just one letter from "get" and gets no suggestion, because one mistake in two
// letters is too many. An empty result means there is nothing to suggest.
TEST(CliGetopt, NearestWordAllowsAboutOneMistakeInThree) {
  const std::vector<std::string_view> words{"read", "restore", "ports", "get", "set"};
  EXPECT_EQ(cli::NearestWord("raed", words), "read");    // two letters swapped: one mistake
  EXPECT_EQ(cli::NearestWord("restroe", words), "restore");
  EXPECT_EQ(cli::NearestWord("prots", words), "ports");
  EXPECT_EQ(cli::NearestWord("xyzzy", words), "");        // nothing near
  EXPECT_EQ(cli::NearestWord("gt", words), "");           // too short to guess
  // The three edits are k to s, e to i, and an added g.
  EXPECT_EQ(cli::EditDistance("kitten", "sitting"), 3u);
}

TEST_F(CliTest, ShortFormsReachTheControllerAndMistakesSuggestTheNearest) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-p" + pty_, "info"}, {"-H" + udp_, "info"}, {"-qH", udp_, "info"}}) {
    const Result run = Orvane(args);
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
    EXPECT_NE(run.out.find("firmware"), std::string::npos) << args[0] << ": " << run.out;
  }
  const struct {
    std::vector<std::string> args;
    const char* said;
  } mistakes[] = {
      {{"raed"}, "unknown command 'raed' (did you mean 'read'?)"},
      {{"get", "basic.bep", "--file", "x.json"}, "unknown setting 'basic.bep' (did you mean 'basic.beep'?)"},
      {{"set", "basic.bep=true", "--file", "x.json"}, "(did you mean 'basic.beep'?)"},
      {{"diff", "--exit-cod", "x.json"}, "unknown option --exit-cod (did you mean '--exit-code'?)"},
      {{"frobnicate"}, "unknown command 'frobnicate'\n"},
  };
  // Status 2 marks a mistake in the command line. The text expected for "frobnicate" ends in a
  // line break right after the word, which proves that no suggestion was appended. Nothing here
  // writes x.json, so those rows also expect the mistyped word to be reported rather than the
  // file.
  for (const auto& m : mistakes) {
    const Result run = Orvane(m.args);
    EXPECT_EQ(run.status, 2) << m.args[0];
    EXPECT_NE(run.err.find(m.said), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace clitest
