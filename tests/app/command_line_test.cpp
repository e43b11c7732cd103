// The command line as main() reads it before any window exists, and the program itself
// answering --help, --version and a mistyped option where there is no display at all.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/command_line.h"
#include "platform/options.h"

namespace {

using Action = app::StartRequest::Action;

// One row of the table below. The args go in after a program name, and the row passes when the
// action matches and error_part occurs in the error text.
struct Case {
  std::vector<std::string> args;
  Action action;
  // An empty string is found at position 0 of every text, so a row that leaves this out checks the
  // action alone.
  const char* error_part = "";  // part of the error text
};

}  // namespace

TEST(CommandLine, ArgumentsChooseWhatTheProgramDoes) {
  // Some rows pin which argument decides: --help wins over a host before it, and --version over an
  // unknown option after it. The word after --save-tabs is its folder even when it begins with
  // dashes, so --odd-folder-name is no unknown option there.
  const Case cases[] = {
      {{}, Action::kRun},
      {{"ip=10.0.0.5:5000", "/debug"}, Action::kRun},
      {{"/IP=host", "--ip=host", "/DEBUG"}, Action::kRun},
      {{"-platform", "offscreen", "--style=fusion", "--platform", "offscreen"}, Action::kRun},
      {{"--save-tabs", "--odd-folder-name", "--save-tabs-timeout=5"}, Action::kRun},
      {{"ip=h", "--help"}, Action::kHelp},
      {{"-h"}, Action::kHelp},
      {{"--version", "--bogus"}, Action::kVersion},
      {{"--bogus"}, Action::kUsageError, "unknown option --bogus"},
      {{"--help-me"}, Action::kUsageError, "--help-me"},
      {{"--save-tabs"}, Action::kUsageError, "needs a folder"},
      {{"--save-tabs", "d", "--save-tabs-timeout", "0"}, Action::kUsageError, "above 0"},
      {{"/rooms/101.JSON", "ip=h"}, Action::kRun},
      {{"a.json", "b.json"}, Action::kUsageError, "one configuration file"},
  };
  for (const Case& c : cases) {
    // Takes the place of argv[0]: the parser gets the whole vector, and the arguments proper begin
    // at index 1.
    std::vector<std::string> args{"orvane-utility"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const app::StartRequest got = app::ParseCommandLine(args);
    const std::string what = c.args.empty() ? "(none)" : c.args.front() + " ...";
    EXPECT_EQ(got.action, c.action) << what << ": " << got.error;
    EXPECT_NE(got.error.find(c.error_part), std::string::npos) << what << ": " << got.error;
  }
  const app::StartRequest tabs = app::ParseCommandLine({"u", "--save-tabs", "shots", "--save-tabs-timeout", "7"});
  // An ASSERT, because the next lines dereference the optional.
  ASSERT_TRUE(tabs.save_tabs.has_value());
  EXPECT_EQ(tabs.save_tabs->folder, "shots");
  EXPECT_EQ(tabs.save_tabs->timeout_seconds, 7);
  // Both shots and 7 belong to the options before them, so neither may be taken for a
  // configuration file.
  EXPECT_TRUE(tabs.configuration_file.empty());
  EXPECT_EQ(app::ParseCommandLine({"u", "/debug", "rooms/101.json"}).configuration_file, "rooms/101.json");
}

TEST(CommandLine, AnEmptyHostIsToldApartFromNone) {
  const char* with_empty[] = {"u", "ip="};
  platform::SetCommandLine(2, with_empty);
  EXPECT_TRUE(platform::OptionGiven("ip="));
  // The default must not step in for a value that was given but is empty.
  EXPECT_EQ(platform::OptionValue("ip=", "dflt"), "");
  const char* without[] = {"u", "/debug"};
  // The second call replaces the first command line as a whole, so ip= is gone afterwards.
  platform::SetCommandLine(2, without);
  EXPECT_FALSE(platform::OptionGiven("ip="));
  EXPECT_TRUE(platform::OptionGiven("/DEBUG"));
}

// Run as a user would, with no display and no Qt platform chosen: Qt would abort if it
// were started.
TEST(CommandLine, HelpVersionAndMistakesNeedNoDisplay) {
  // One start of the real program. An empty out_part or err_part is found in any output, so it
  // checks nothing about that stream.
  struct Run {
    QStringList args;
    int exit_code;
    const char* out_part;
    const char* err_part;
  };
  const Run runs[] = {
      {{"--help"}, 0, "Usage: orvane-utility", ""},
      {{"--version"}, 0, "orvane-utility 2.0.0.0", ""},
      {{"--no-such-option"}, 2, "", "unknown option --no-such-option"},
  };
  // Starts out empty instead of copying the session's variables, so DISPLAY, WAYLAND_DISPLAY and
  // QT_QPA_PLATFORM do not reach the program. Only PATH and HOME are handed on.
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
  environment.insert(QStringLiteral("HOME"), qEnvironmentVariable("HOME"));
  for (const Run& run : runs) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVANE_UTILITY_PATH), run.args);
    // False both when the program could not be started and when it still runs after 10 s, as it
    // would if it had entered an event loop instead of answering.
    ASSERT_TRUE(program.waitForFinished(10000)) << run.args.join(u' ').toStdString();
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    const std::string what = run.args.join(u' ').toStdString();
    // Checked before the exit code, which means something only after a normal exit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << what << "\n" << err;
    EXPECT_EQ(program.exitCode(), run.exit_code) << what << "\n" << err;
    EXPECT_NE(out.find(run.out_part), std::string::npos) << what << "\n" << out;
    EXPECT_NE(err.find(run.err_part), std::string::npos) << what << "\n" << err;
    // A mistake brings the usage text on standard error, while --help prints it on standard
    // output.
    if (run.exit_code == 2) {
      EXPECT_NE(err.find("Usage:"), std::string::npos) << err;
    }
  }
}
