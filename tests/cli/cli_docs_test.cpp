// The manual page and the bash completion against the tables the parser uses: every
// command and option orvane takes is documented, and the completion offers it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sstream>

#include <stdlib.h>
#include <unistd.h>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "orvane_runner.h"
#include "orvane_version.h"

namespace clitest {
namespace {

// A file that can't be opened gives an empty string, not an error, so each caller has to make an
// empty page fail its own test.
std::string ReadManualPage(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A manual page writes "-" as "\-".
std::string Roff(const std::string& word) {
  std::string out;
  // An option such as --dry-run becomes \-\-dry\-run, the form in which the page's source is
  // searched.
  for (const char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(CliDocsTest, TheManualPageNamesEveryCommandAndOption) {
  const std::string page = ReadManualPage(std::string(ORVANE_MANUALS) + "/orvane.1");
  // Stops the test here when the page is missing or empty, instead of reporting every option and
  // command as undocumented.
  ASSERT_FALSE(page.empty());
  for (const cli::OptionSpec& option : cli::GlobalOptionSpecs())
    EXPECT_NE(page.find(Roff(option.name)), std::string::npos) << option.name;
  for (const cli::Command& command : cli::Commands()) {
    // Its entry: a bold line that starts with the command's name.
    bool entry = false;
    // The leading newline ties the match to the start of a line, so a command mentioned in running
    // text doesn't count as its entry. The name may follow the macro directly or after an opening
    // quote.
    for (const char* macro : {".B ", ".BR ", ".BI "})
      entry = entry || page.find(std::string("\n") + macro + Roff(command.name)) != std::string::npos ||
              page.find(std::string("\n") + macro + "\"" + Roff(command.name)) != std::string::npos;
    EXPECT_TRUE(entry) << command.name;
    for (const cli::OptionSpec& option : command.options)
      EXPECT_NE(page.find(Roff(option.name)), std::string::npos) << command.name << " " << option.name;
  }
  // What the help says of the environment and the console, the page says too.
  for (const char* word : {"ORVANE_SERIAL_PORTS", "XDG_DATA_HOME", "130", "143"})
    EXPECT_NE(page.find(word), std::string::npos) << word;
}

TEST(CliDocsTest, EveryManualPageCarriesTheBuildsVersion) {
  for (const std::string program : {"orvane", "orvane-sim", "orvane-utility"}) {
    const std::string page = ReadManualPage(std::string(ORVANE_MANUALS) + "/" + program + ".1");
    // With no newline in the page, find gives npos and substr takes the whole text; an empty page
    // gives an empty title, which fails below.
    const std::string title = page.substr(0, page.find('\n'));
    // Both quotes are part of the match: the closing one keeps a build version 1.2 from being
    // found in a title that says 1.20.
    EXPECT_NE(title.find("\"" + program + " " + ORVANE_VERSION + "\""), std::string::npos) << title;
  }
}

TEST(CliDocsTest, EachOptionIsDeclaredOnceAndAMisspeltOneCannotReadFalse) {
  for (const cli::Command& command : cli::Commands()) {
    std::set<std::string> names;
    // The set starts afresh with the global options for each command, so a command's option that
    // repeats a global one fails too, while two commands may share a name.
    for (const cli::OptionSpec& option : cli::GlobalOptionSpecs()) names.insert(option.name);
    for (const cli::OptionSpec& option : command.options)
      EXPECT_TRUE(names.insert(option.name).second) << command.name << " declares " << option.name << " twice";
    // No command line is parsed here: the lookups have just the command's option table to go by,
    // and a name outside it must throw rather than read as an option not given.
    const cli::CommandArgs args(&command.options);
    EXPECT_THROW(args.Has("--no-such-flag"), std::logic_error) << command.name;
    EXPECT_THROW(args.Value("--no-such-value"), std::logic_error) << command.name;
  }
}

// The completion's words for a command line whose last word is being typed, as bash
// without bash-completion's helpers gives them.
std::string Complete(const std::string& line, const std::string& env) {
  // mkstemp writes the chosen name over the X's, so this must be a writable array.
  char path[] = "/tmp/orvane-completion-XXXXXX";
  const int fd = ::mkstemp(path);
  // Every case expects some output, so an empty result fails the comparison.
  if (fd < 0) return {};
  ::close(fd);
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before bash runs it. Bash splits the line into words itself; for two words COMP_CWORD is
  // 1, the index of the last.
  std::ofstream(path) << "source '" << ORVANE_COMPLETION << "'\n"
                      << "COMP_WORDS=(" << line << ")\n"
                      << "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                      << "_orvane\n"
                      << "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  // Standard error joins the output, so a complaint from bash or the completion script shows up in
  // the failed comparison.
  FILE* pipe = ::popen(("env " + env + " bash " + path + " 2>&1").c_str(), "r");
  std::string out;
  if (pipe != nullptr) {
    // A line longer than the buffer arrives in pieces, which are appended in order.
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    ::pclose(pipe);
  }
  ::unlink(path);
  return out;
}

TEST(CliDocsTest, BashCompletionOffersCommandsOptionsSettingsAndDevices) {
  const std::string exe = ORVANE_EXE;
  const struct {
    std::string line;
    std::string env;
    const char* expected;
  } cases[] = {
      {exe + " re", "", "read\nrestore\nreport\n"},
      {exe + " --file room.json g", "", "get\n"},
      {exe + " get network.i", "", "network.ip\n"},
      {exe + " set basic.be", "", "basic.beep=\n"},
      {exe + " restore --d", "", "--debug\n--dry-run\n"},
      {exe + " diff --e", "", "--exit-code\n"},
      {exe + " --port /dev/pts/7", "ORVANE_SERIAL_PORTS=/dev/pts/70:/dev/ttyUSB3", "/dev/pts/70\n"},
      // Short options, their values attached or apart, and what a setting takes.
      {exe + " -p /dev/pts/7", "ORVANE_SERIAL_PORTS=/dev/pts/70:/dev/ttyUSB3", "/dev/pts/70\n"},
      {exe + " -p/dev/pts/7", "ORVANE_SERIAL_PORTS=/dev/pts/70:/dev/ttyUSB3", "-p/dev/pts/70\n"},
      {exe + " -H 10.0.0.1 g", "", "get\n"},
      {exe + " -H 10.0.0.1 -", "", "--port\n-p\n--host\n-H\n--retries\n--json\n--quiet\n-q\n--debug\n--help\n-h\n--version\n-V\n"},
      {exe + " set rs232.parity=E", "", "EVEN\n"},
      {exe + " set basic.beep=", "", "true\nfalse\n"},
      {exe + " set rs232.data_bits=", "", "8\n9\n"},
  };
  // The whole output is compared, so the order of the words counts as well as their presence, and
  // an extra word fails.
  for (const auto& c : cases) EXPECT_EQ(Complete(c.line, c.env), c.expected) << c.line;
}

}  // namespace
}  // namespace clitest
