/*
 * Exercises COMMBUFF as a byte queue: Append adds at the back, Take and Consume remove from the
 * front, and Peek copies without removing. The first two tests check capacity and order on one
 * thread. The last runs a writer against a taker and checks each byte's value against its position
 * in the stream.
 */
#include "serial/comm_buff.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(CommBuffTest, GrowsInWholeKibAndNeverShrinksOnRemoval) {
  COMMBUFF buffer;
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_EQ(buffer.Front(), nullptr);

  const auto bytes = Bytes(1500);
  ASSERT_TRUE(buffer.Append(bytes.data(), 1));
  EXPECT_EQ(buffer.GetCapacity(), 1024u);
  ASSERT_TRUE(buffer.Append(bytes.data(), 1023));
  EXPECT_EQ(buffer.GetCapacity(), 1024u);
  // Byte 1025 no longer fits in 1024, so the capacity goes up to the next whole KiB.
  ASSERT_TRUE(buffer.Append(bytes.data(), 1));
  EXPECT_EQ(buffer.GetCapacity(), 2048u);

  EXPECT_EQ(buffer.Consume(5000), 1025u);
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.GetCapacity(), 2048u);

  buffer.Clear();
  EXPECT_EQ(buffer.GetCapacity(), COMMBUFF::kClearedCapacity);
  // 9000 rounds up to 9 * 1024 = 9216.
  ASSERT_TRUE(buffer.Reserve(9000));
  buffer.Clear();
  EXPECT_EQ(buffer.GetCapacity(), 9216u);  // a larger capacity survives Clear
}

TEST(CommBuffTest, RemovesFromTheFrontAndKeepsTheRestInOrder) {
  COMMBUFF buffer;
  const auto bytes = Bytes(10);
  buffer.Append(bytes.data(), 10);

  std::uint8_t out[16] = {};
  EXPECT_EQ(buffer.Peek(out, 3), 3u);
  EXPECT_EQ(buffer.GetSize(), 10u);
  EXPECT_EQ(buffer.Take(out, 4), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), Bytes(4));
  // Take removed 0 to 3 and this drops 4 and 5, leaving 6 to 9.
  EXPECT_EQ(buffer.Consume(2), 2u);
  EXPECT_EQ(buffer.Front()[0], 6);
  EXPECT_EQ(buffer.Take(out, 16), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), Bytes(4, 6));
  EXPECT_EQ(buffer.Take(out, 16), 0u);
  EXPECT_EQ(buffer.Consume(1), 0u);
}

// One thread appends while another takes, as the reader and the owner do: every byte
// arrives once, in order.
TEST(CommBuffTest, ConcurrentAppendAndTakeKeepTheStream) {
  COMMBUFF buffer;
  constexpr int kTotal = 200000;
  std::thread writer([&] {
    std::uint8_t chunk[7];
    for (int sent = 0; sent < kTotal;) {
      // 200000 is 28571 chunks of 7 plus 3, so the last append is short.
      const int n = std::min<int>(7, kTotal - sent);
      for (int i = 0; i < n; ++i) chunk[i] = static_cast<std::uint8_t>(sent + i);
      buffer.Append(chunk, static_cast<std::uint32_t>(n));
      sent += n;
    }
  });
  int received = 0;
  bool in_order = true;
  std::uint8_t out[64];
  while (received < kTotal) {
    const std::uint32_t got = buffer.Take(out, sizeof out);
    // received counts only earlier takes until the loop ends, so received + i is the stream
    // position, compared modulo 256.
    for (std::uint32_t i = 0; i < got; ++i) in_order &= out[i] == static_cast<std::uint8_t>(received + i);
    received += static_cast<int>(got);
    if (got == 0) std::this_thread::yield();
  }
  writer.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(buffer.GetSize(), 0u);
}

}  // namespace
