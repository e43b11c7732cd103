#include "protocol/reply_match.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "protocol/frame.h"
#include "protocol/reply_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct MatchCase {
  const char* name;
  protocol::AwaitedReply awaited;
  std::uint32_t code;
  std::optional<std::uint16_t> echoed;
  bool answers;
};

TEST(ReplyMatch, AReplyAnswersOnlyTheRequestItNames) {
  const std::uint32_t write = protocol::kCodeBlockWrite;
  const std::uint32_t read = protocol::kCodeImage;
  const MatchCase cases[] = {
      {"same code and address", {write, 0x011}, write, 0x011, true},
      {"another block address", {write, 0x011}, write, 0x010, false},
      {"no address named: by code", {write, 0x011}, write, std::nullopt, true},
      {"read-all reply to a write", {write, 0x011}, read, std::nullopt, false},
      {"write reply to a read-all", {read, std::nullopt}, write, 0x011, false},
      {"read-all reply to a read-all", {read, std::nullopt}, read, std::nullopt, true},
      {"nothing awaited", {0, std::nullopt}, write, 0x011, false},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(protocol::Answers(c.awaited, c.code, c.echoed), c.answers) << c.name;
}

TEST(ReplyMatch, TheAddressComesFromBytesFourAndFiveOfABlockWriteReplyOnly) {
  const Bytes write_reply = protocol::testing::Reply('T', {0x11, 0x00, 0x05, 0x00, 0x00});
  EXPECT_EQ(protocol::EchoedBlockAddress(write_reply.data(), write_reply.size()), std::uint16_t{0x011});
  const Bytes run_reply = protocol::testing::Reply('d', {});
  EXPECT_EQ(protocol::EchoedBlockAddress(run_reply.data(), run_reply.size()), std::nullopt);
  EXPECT_EQ(protocol::EchoedBlockAddress(write_reply.data(), 6), std::nullopt);  // too short to name one

  const auto request = protocol::BuildBlockWrite(0x011, Bytes{7}.data(), 1);
  const auto awaited = protocol::AwaitedReplyOf(request->frame.data(), request->frame.size(), protocol::kCodeBlockWrite);
  EXPECT_EQ(awaited.address, std::uint16_t{0x011});
  const auto read = protocol::BuildReadAll();
  EXPECT_EQ(protocol::AwaitedReplyOf(read.frame.data(), read.frame.size(), protocol::kCodeImage).address, std::nullopt);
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
