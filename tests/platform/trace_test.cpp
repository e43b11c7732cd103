/*
 * Checks that trace text reaches the installed sink only when the command line carries the debug
 * switch, in either case of letters. The fixture's sink collects the writes, and StartWith sets a
 * command line and then drops the answers channels have already taken. Without that second step a
 * new command line leaves those answers as they were.
 */
#include "platform/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/options.h"

namespace platform {
namespace {

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTraceSink([this](std::string_view text) { writes_.emplace_back(text); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it must go before the fixture does.
    SetTraceSink({});
    SetCommandLine(0, nullptr);
    ForgetTraceAnswers();
  }
  static void StartWith(const char* argument) {
    const char* argv[] = {"orvane-utility", argument};
    // A null argument stands for a start with the program name alone.
    SetCommandLine(argument == nullptr ? 1 : 2, argv);
    ForgetTraceAnswers();
  }
  std::vector<std::string> writes_;
};

TEST_F(Trace, PrintsFormattedTextOnlyWithDebug) {
  StartWith("/DEBUG");
  TraceChannel channel;
  EXPECT_EQ(channel.Printf("COrvaneComm::TxD [0x%.2X][%.3d] >>", 0x14, 11), 1);
  EXPECT_EQ(channel.Printf(" %.2X", 0xF1), 1);
  EXPECT_EQ(writes_, (std::vector<std::string>{"COrvaneComm::TxD [0x14][011] >>", " F1"}));

  // Near misses must not count: a longer word, and the word without its slash. The cast gives the
  // list one element type.
  for (const char* argument : {"/debugx", "debug", static_cast<const char*>(nullptr)}) {
    StartWith(argument);
    writes_.clear();
    TraceChannel off;
    EXPECT_EQ(off.Printf("text %d", 1), 0);
    EXPECT_TRUE(writes_.empty()) << (argument ? argument : "no argument");
  }
}

TEST_F(Trace, NoFormatOnlyAnswers) {
  StartWith("/debug");
  TraceChannel channel;
  EXPECT_EQ(channel.Printf(nullptr), 1);
  EXPECT_TRUE(writes_.empty());
}

TEST_F(Trace, EachChannelKeepsTheAnswerFromItsFirstUse) {
  StartWith("/debug");
  TraceChannel early;
  EXPECT_EQ(early.Printf("a"), 1);
  const char* argv[] = {"orvane-utility"};
  SetCommandLine(1, argv);  // without ForgetTraceAnswers: answers already taken stay
  TraceChannel late;
  EXPECT_EQ(early.Printf("b"), 1);
  EXPECT_EQ(late.Printf("c"), 0);
  EXPECT_EQ(writes_, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Trace, LongTextIsCutTo8191Characters) {
  StartWith("/debug");
  TraceChannel channel;
  const std::string long_text(10000, 'x');
  EXPECT_EQ(channel.Printf("%s", long_text.c_str()), 1);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0], std::string(8191, 'x'));
  writes_.clear();
  // Exactly 8191 characters is the longest text that passes uncut.
  EXPECT_EQ(channel.Printf("%s", std::string(8191, 'y').c_str()), 1);
  EXPECT_EQ(writes_[0].size(), 8191u);
}

}  // namespace
}  // namespace platform
