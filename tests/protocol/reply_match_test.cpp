#include "protocol/reply_match.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "protocol/frame.h"
#include "protocol/reply_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using Matcher = protocol::ReplyMatcher;
using Verdict = Matcher::Verdict;
using namespace std::chrono_literals;

constexpr std::uint32_t kWrite = protocol::kCodeBlockWrite;
constexpr std::uint32_t kRead = protocol::kCodeImage;

Bytes WriteFrame(std::uint16_t address) { return protocol::BuildBlockWrite(address, Bytes{7}.data(), 1)->frame; }
// A block write's acknowledgement naming `address` in its bytes 4-5.
Bytes WriteReply(std::uint16_t address) {
  return protocol::testing::Reply('T', {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                                        0x05, 0x00, 0x00});
}

// Sends a write and takes one acknowledgement for it.
Verdict WriteAndTake(Matcher& matcher, std::uint16_t address, std::uint16_t named) {
  const Bytes frame = WriteFrame(address);
  matcher.Await(frame.data(), frame.size(), kWrite);
  const Bytes reply = WriteReply(named);
  return matcher.Take(kWrite, reply.data(), reply.size());
}

// What a controller puts in bytes 4-5 of its acknowledgement.
struct ReplyForm {
  const char* name;
  std::uint16_t (*named)(std::uint16_t address);
};
const ReplyForm kForms[] = {
    {"echoes the address", [](std::uint16_t a) { return a; }},
    {"zero", [](std::uint16_t) { return std::uint16_t{0}; }},
    {"always 0x0010", [](std::uint16_t) { return std::uint16_t{0x010}; }},
};

TEST(ReplyMatch, AReplyWithTheAwaitedCodeAnswersWhateverItsAddressBytesHold) {
  for (const ReplyForm& form : kForms) {
    SCOPED_TRACE(form.name);
    Matcher matcher;
    for (const std::uint16_t address : {0x010, 0x011, 0x030, 0x100, 0x010, 0x200})
      EXPECT_EQ(WriteAndTake(matcher, address, form.named(address)), Verdict::kAnswers) << address;
  }
}

TEST(ReplyMatch, OtherCodesAndUnawaitedAcknowledgementsNeverAnswer) {
  Matcher matcher;
  const Bytes read = protocol::BuildReadAll().frame;
  matcher.Await(read.data(), read.size(), kRead);
  const Bytes ack = WriteReply(0x010);
  EXPECT_EQ(matcher.Take(kWrite, ack.data(), ack.size()), Verdict::kStale);  // carries nothing
  EXPECT_EQ(matcher.Take(protocol::kCodeStatus, nullptr, 0), Verdict::kUnasked);
  EXPECT_EQ(matcher.AwaitedCode(), kRead);
  EXPECT_EQ(matcher.Take(kRead, nullptr, 0), Verdict::kAnswers);
  EXPECT_EQ(matcher.AwaitedCode(), 0u);
  // A duplicate of the answer finds nothing waiting.
  EXPECT_EQ(matcher.Take(kWrite, ack.data(), ack.size()), Verdict::kStale);
  EXPECT_EQ(matcher.Take(kRead, nullptr, 0), Verdict::kUnasked);
}

TEST(ReplyMatch, AfterAWaitRunsOutItsCodeIsStaleUntilTheLineIsQuiet) {
  Matcher matcher;
  const auto t0 = Matcher::Clock::now();
  const Bytes lost = WriteFrame(0x011);
  matcher.Await(lost.data(), lost.size(), kWrite);
  matcher.GiveUp(t0);
  EXPECT_EQ(matcher.HoldLeft(t0), Matcher::kQuiet);
  // The late acknowledgement comes while the next request is held back: dropped, and
  // the line counts as quiet only from then on.
  const Bytes late = WriteReply(0x011);
  matcher.Heard(t0 + 100ms);
  EXPECT_EQ(matcher.Take(kWrite, late.data(), late.size()), Verdict::kStale);
  EXPECT_EQ(matcher.HoldLeft(t0 + 200ms), Matcher::kQuiet - 100ms);
  EXPECT_EQ(matcher.HoldLeft(t0 + 250ms), Matcher::Clock::duration::zero());
  // The next write is answered by its own acknowledgement.
  EXPECT_EQ(WriteAndTake(matcher, 0x030, 0x030), Verdict::kAnswers);
}

TEST(ReplyMatch, ANoisyLineHoldsTheNextRequestBackOnlyForABoundedTime) {
  Matcher matcher;
  const auto t0 = Matcher::Clock::now();
  const Bytes read = protocol::BuildReadAll().frame;
  matcher.Await(read.data(), read.size(), kRead);
  matcher.GiveUp(t0);
  for (auto t = 0ms; t < 2 * Matcher::kLongestHold; t += 50ms) matcher.Heard(t0 + t);
  EXPECT_GT(matcher.HoldLeft(t0 + Matcher::kLongestHold - 1ms), Matcher::Clock::duration::zero());
  EXPECT_EQ(matcher.HoldLeft(t0 + Matcher::kLongestHold), Matcher::Clock::duration::zero());
  // Held long enough: a late image is no longer told from an unasked one.
  EXPECT_EQ(matcher.Take(kRead, nullptr, 0), Verdict::kUnasked);
}

TEST(ReplyMatch, AWriteSentWithoutWaitMakesItsReplyStaleAndWaitsForNothing) {
  Matcher matcher;
  const auto t0 = Matcher::Clock::now();
  const Bytes frame = WriteFrame(0x030);
  matcher.SentWithoutWait(frame.data(), frame.size(), t0);
  EXPECT_EQ(matcher.AwaitedCode(), 0u);
  EXPECT_GT(matcher.HoldLeft(t0), Matcher::Clock::duration::zero());
  const Bytes reply = WriteReply(0x030);
  EXPECT_EQ(matcher.Take(kWrite, reply.data(), reply.size()), Verdict::kStale);
}

TEST(ReplyMatch, AnEchoingControllerIsHeldToItsAddressesOnceItShowedThem) {
  Matcher matcher;
  // One block echoed is not yet proof: a fixed address would look the same.
  EXPECT_EQ(WriteAndTake(matcher, 0x010, 0x010), Verdict::kAnswers);
  EXPECT_FALSE(matcher.TrustsEchoedAddresses());
  EXPECT_EQ(WriteAndTake(matcher, 0x030, 0x030), Verdict::kAnswers);
  EXPECT_TRUE(matcher.TrustsEchoedAddresses());
  // Now an acknowledgement naming an earlier write is a duplicate or a late one.
  EXPECT_EQ(WriteAndTake(matcher, 0x100, 0x030), Verdict::kStale);
  EXPECT_EQ(matcher.AwaitedCode(), kWrite);
  const Bytes own = WriteReply(0x100);
  EXPECT_EQ(matcher.Take(kWrite, own.data(), own.size()), Verdict::kAnswers);
  // One naming no write we sent ends the belief and counts by its code.
  EXPECT_EQ(WriteAndTake(matcher, 0x200, 0x777), Verdict::kAnswers);
  EXPECT_FALSE(matcher.TrustsEchoedAddresses());
  EXPECT_EQ(WriteAndTake(matcher, 0x011, 0x030), Verdict::kAnswers);
}

TEST(ReplyMatch, AFixedOrZeroAddressNeverLooksLikeAnEcho) {
  for (const ReplyForm& form : {kForms[1], kForms[2]}) {
    SCOPED_TRACE(form.name);
    Matcher matcher;
    for (const std::uint16_t address : {0x010, 0x030, 0x010, 0x100, 0x011, 0x010, 0x200}) {
      WriteAndTake(matcher, address, form.named(address));
      EXPECT_FALSE(matcher.TrustsEchoedAddresses()) << address;
    }
  }
}

TEST(ReplyMatch, OnlyReadsAndBlockWritesAreRepeated) {
  const auto write = protocol::BuildBlockWrite(0x011, Bytes{7}.data(), 1);
  const auto read = protocol::BuildReadAll();
  const auto run = protocol::BuildRunCommand(3);
  const auto reset = protocol::BuildFactoryReset();
  EXPECT_TRUE(protocol::IsRepeatable(write->frame.data(), write->frame.size()));
  EXPECT_TRUE(protocol::IsRepeatable(read.frame.data(), read.frame.size()));
  EXPECT_FALSE(protocol::IsRepeatable(run.frame.data(), run.frame.size()));
  EXPECT_FALSE(protocol::IsRepeatable(reset.frame.data(), reset.frame.size()));
}

}  // namespace
