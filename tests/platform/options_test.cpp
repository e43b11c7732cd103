/*
 * Tests how command-line options are found and copied out. SetCommandLine stores the arguments for
 * the whole process, and OptionValue and GetOption then search them by name. A name ending in "="
 * asks for the text after it, while one without it is a switch that must match the whole argument.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

class Options : public ::testing::Test {
 protected:
  void SetArguments(std::vector<const char*> args) {
    args.insert(args.begin(), "orvane-utility");
    SetCommandLine(static_cast<int>(args.size()), args.data());
  }
  // The arguments are shared by the process, so they are cleared to keep them from reaching the
  // next test.
  void TearDown() override { SetCommandLine(0, nullptr); }
};

TEST_F(Options, FindsOptionsAsTyped) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    const char* option;
    const char* default_text;
    const char* expected;
  };
  // An option that is present with an empty value counts as found, so "/ip=" gives "" and not the
  // default.
  const Case cases[] = {
      {"behind a slash", {"/ip=10.0.0.5:5000"}, "ip=", "", "10.0.0.5:5000"},
      {"no switch character", {"ip=10.0.0.5"}, "ip=", "", "10.0.0.5"},
      {"two switch characters", {"--ip=10.0.0.5"}, "ip=", "", "10.0.0.5"},
      {"name in capitals, value keeps its case", {"/IP=Room7.Example"}, "ip=", "", "Room7.Example"},
      {"caller's name in capitals", {"ip=host"}, "IP=", "", "host"},
      {"first match wins", {"/debug", "/ip=first", "ip=second"}, "ip=", "", "first"},
      {"empty value", {"/ip="}, "ip=", "SERIAL", ""},
      {"absent gives the default", {"/debug"}, "ip=", "SERIAL", "SERIAL"},
      {"switch", {"ip=h", "/debug"}, "/debug", "", "/debug"},
      {"switch in capitals gives the caller's name", {"/DEBUG"}, "/debug", "", "/debug"},
      {"switch with more after it", {"/debugx"}, "/debug", "", ""},
      {"switch without its slash", {"debug"}, "/debug", "", ""},
  };
  for (const Case& c : cases) {
    SetArguments(c.args);
    EXPECT_EQ(OptionValue(c.option, c.default_text), c.expected) << c.name;
  }
}

TEST_F(Options, ProgramNameIsNotAnOption) {
  const char* argv[] = {"/ip=program"};
  SetCommandLine(1, argv);
  EXPECT_EQ(OptionValue("ip="), "");
}

TEST_F(Options, ValueIsCutToTheCallersBuffer) {
  SetArguments({"/ip=10.0.0.5:5000"});
  char buffer[8 + 4];
  std::memset(buffer, '#', sizeof buffer);
  // The size includes the terminator: 8 bytes hold 7 characters, and the count returned is that of
  // the cut text. The four extra bytes of the buffer show any write past the stated size.
  EXPECT_EQ(GetOption(buffer, 8, "ip="), 7u);
  EXPECT_STREQ(buffer, "10.0.0.");
  EXPECT_EQ(std::string(buffer + 8, 4), "####");

  // The value's 13 characters and the terminator fill this buffer exactly, so nothing is cut.
  char exact[14];
  EXPECT_EQ(GetOption(exact, sizeof exact, "ip="), 13u);
  EXPECT_STREQ(exact, "10.0.0.5:5000");

  char one[1] = {'#'};
  EXPECT_EQ(GetOption(one, sizeof one, "ip="), 0u);
  EXPECT_EQ(one[0], '\0');

  // The default is cut to the buffer in the same way as a typed value.
  EXPECT_EQ(GetOption(buffer, 8, "port=", "12345678901"), 7u);
  EXPECT_STREQ(buffer, "1234567");
}

TEST_F(Options, WithoutBufferTheValueIsCutTo127Characters) {
  const std::string long_argument = "/ip=" + std::string(300, 'h');
  SetArguments({long_argument.c_str()});
  EXPECT_EQ(GetOption(nullptr, 0, "ip="), 127u);
  SetArguments({"/debug"});
  EXPECT_EQ(GetOption(nullptr, 0, "/debug"), 6u);
  EXPECT_EQ(GetOption(nullptr, 0, "/trace"), 0u);
}

}  // namespace
}  // namespace platform
