/*
 * Exercises a growable byte queue that is filled at the back and emptied at the front. Capacity
 * moves in steps of 8192 bytes and stays once reached, Peek copies without removing, and Consume
 * reports how much it took. The threaded test relies on one Append of several spans being a single
 * step, since the reader finds unit borders only from the lengths in the stream.
 */
#include "network/safe_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using network::CSafeBuffer;

std::vector<std::uint8_t> Contents(const CSafeBuffer& buffer) {
  std::vector<std::uint8_t> bytes(buffer.GetSize());
  bytes.resize(buffer.Peek(bytes.data(), bytes.size()));
  return bytes;
}

TEST(SafeBuffer, CapacityGrowsInWholeStepsAndNeverShrinks) {
  struct Case {
    std::size_t reserve;
    std::size_t capacity;
  };
  CSafeBuffer buffer;
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_EQ(buffer.Front(), nullptr);
  // Sizes round up to the next multiple of 8192: 8193 needs two steps and 40000 needs five, which
  // is 40960. Reserve(100) comes after 16384 to show that a smaller wish changes nothing.
  for (const Case c : {Case{1, 8192}, Case{8192, 8192}, Case{8193, 16384}, Case{100, 16384},
                       Case{40000, 40960}}) {
    buffer.Reserve(c.reserve);
    EXPECT_EQ(buffer.GetCapacity(), c.capacity) << "after Reserve(" << c.reserve << ")";
  }
  buffer.Clear();
  EXPECT_EQ(buffer.GetCapacity(), 40960u);
}

TEST(SafeBuffer, KeepsContentInOrderAcrossGrowthAndConsume) {
  CSafeBuffer buffer;
  // Clear on a buffer that holds no memory yet allocates the first step.
  buffer.Clear();
  EXPECT_EQ(buffer.GetCapacity(), 8192u);

  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 10000; ++i) expected.push_back(static_cast<std::uint8_t>(i * 7));
  buffer.Append(expected.data(), 5000);
  buffer.Append(expected.data() + 5000, 5000);  // crosses a growth step
  EXPECT_EQ(Contents(buffer), expected);

  EXPECT_EQ(buffer.Consume(3), 3u);
  EXPECT_EQ(buffer.GetCapacity(), 16384u);
  EXPECT_EQ(buffer.Front()[0], expected[3]);
  std::array<std::uint8_t, 2> peeked{};
  EXPECT_EQ(buffer.Peek(peeked.data(), peeked.size()), 2u);
  EXPECT_EQ(peeked[1], expected[4]);
  EXPECT_EQ(buffer.GetSize(), 9997u);  // Peek removes nothing

  // Asking for more than is held takes what is there, 10000 - 3 = 9997, and reports that number.
  EXPECT_EQ(buffer.Consume(20000), 9997u);
  EXPECT_EQ(buffer.Consume(1), 0u);
  EXPECT_EQ(buffer.Peek(peeked.data(), peeked.size()), 0u);
}

// Several threads queue header-plus-message units while one thread takes them off the
// front: every unit must come out whole, never interleaved with another.
TEST(SafeBuffer, UnitsAppendedFromSeveralThreadsStayWhole) {
  CSafeBuffer queue;
  constexpr int kWriters = 3;
  constexpr int kUnitsEach = 2000;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&queue, w] {
      for (int i = 0; i < kUnitsEach; ++i) {
        const std::uint32_t length = 1 + static_cast<std::uint32_t>(i % 40);
        std::vector<std::uint8_t> body(length, static_cast<std::uint8_t>(w));
        std::array<std::uint8_t, 4> header{};
        std::memcpy(header.data(), &length, sizeof length);
        queue.Append({std::span<const std::uint8_t>(header), std::span<const std::uint8_t>(body)});
      }
    });
  }

  int taken = 0;
  bool all_whole = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (taken < kWriters * kUnitsEach && std::chrono::steady_clock::now() < deadline) {
    std::uint32_t length = 0;
    if (queue.Peek(&length, sizeof length) < sizeof length) {
      std::this_thread::yield();
      continue;
    }
    // Once the length can be read the body must be there too, because both came in one Append.
    // Only this thread removes bytes, so the front cannot move between the calls.
    std::vector<std::uint8_t> unit(sizeof length + length);
    ASSERT_EQ(queue.Peek(unit.data(), unit.size()), unit.size()) << "unit " << taken << " cut";
    // Each further body byte must equal the first, which is the writer's number; a different one
    // shows that two units mixed.
    for (std::size_t i = sizeof length + 1; i < unit.size(); ++i) {
      all_whole = all_whole && unit[i] == unit[sizeof length];
    }
    queue.Consume(unit.size());
    ++taken;
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(taken, kWriters * kUnitsEach);
  EXPECT_TRUE(all_whole);
  EXPECT_EQ(queue.GetSize(), 0u);
}

}  // namespace
