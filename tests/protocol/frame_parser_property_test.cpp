// For many random buffers the parser reads nothing past the count it is given and
// writes nothing outside the image and the info block.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "protocol/frame_parser.h"
#include "protocol/reply_builder.h"

namespace protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Places bytes so the last one ends a readable page and the next page is inaccessible:
// a read past the count faults even without a sanitizer.
class GuardedBuffer {
 public:
  GuardedBuffer() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* mapping = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    base_ = static_cast<std::uint8_t*>(mapping);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~GuardedBuffer() {
    if (base_ != nullptr) munmap(base_, 2 * page_);
  }
  bool ok() const { return base_ != nullptr; }
  std::size_t capacity() const { return page_; }
  const std::uint8_t* Place(const Bytes& bytes) {
    std::uint8_t* start = base_ + page_ - bytes.size();
    if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
    return start;
  }

 private:
  std::size_t page_;
  std::uint8_t* base_ = nullptr;
};

struct GuardedMemory {
  std::uint8_t before[64];
  ControllerMemory memory;
  std::uint8_t after[64];
};

// Mostly near-frames, since random bytes rarely get past the first checks: real replies
// cut short, with a byte changed, or with a random count in a counted reply.
Bytes RandomBuffer(std::mt19937& rng) {
  auto byte = [&rng] { return static_cast<std::uint8_t>(rng() & 0xFF); };
  const std::uint8_t letters[] = {'A', 'B', 'C', 'D', 'R', 'S', 'T', 'a', 'b', 'c',
                                  'd', 'o', 'q', 'r', 'E', 0x03};
  Bytes bytes;
  switch (rng() % 5) {
    case 0: {  // noise
      bytes.resize(rng() % 600);
      for (auto& b : bytes) b = byte();
      break;
    }
    case 1: {  // a counted reply with any address and count
      const std::size_t data = rng() % 300;
      bytes = {0xF1, 0xDC, 0x02, static_cast<std::uint8_t>(rng() % 2 ? 'D' : 'T'), byte(), byte(),
               byte(), byte()};
      for (std::size_t i = 0; i < data; ++i) bytes.push_back(byte());
      bytes.push_back(0);
      bytes.push_back(0xF2);
      bytes[bytes.size() - 2] = Checksum(bytes.data(), bytes.size());
      break;
    }
    case 2: {  // address data starting near the end of a block, often running past it
      const ImageBlock& block = kImageBlocks[rng() % kImageBlocks.size()];
      const auto address =
          static_cast<std::uint16_t>(block.base_address + block.size - 1 - rng() % 4);
      Bytes data(rng() % (kMaxAddressDataCount + 1));
      for (auto& b : data) b = byte();
      bytes = testing::AddressData(address, data);
      break;
    }
    default: {  // a real reply, possibly damaged or cut
      const std::uint8_t letter = letters[rng() % std::size(letters)];
      Bytes payload;
      if (letter == 'A') payload.resize(8);
      if (letter == 'B') payload.resize(1);
      if (letter == 'C') payload.resize(461);
      for (auto& b : payload) b = byte();
      bytes = letter == 'D' ? testing::AddressData(static_cast<std::uint16_t>(rng() % 0x300),
                                                   Bytes(rng() % 220, 0xC3))
                            : testing::Reply(letter, payload);
      if (rng() % 2) bytes[rng() % bytes.size()] = byte();
      if (rng() % 2) bytes.resize(rng() % (bytes.size() + 1));
      break;
    }
  }
  return bytes;
}

TEST(FrameParserProperty, StaysInsideItsInputAndItsMemory) {
  GuardedBuffer input;
  ASSERT_TRUE(input.ok());
  std::mt19937 rng(20240611);
  GuardedMemory guarded;
  std::memset(guarded.before, 0xA5, sizeof guarded.before);
  std::memset(guarded.after, 0x5A, sizeof guarded.after);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    const Bytes bytes = RandomBuffer(rng);
    ASSERT_LE(bytes.size(), input.capacity());
    const std::uint8_t* placed = input.Place(bytes);
    const ControllerMemory before = guarded.memory;
    const ParseResult parsed = ParseFrame(placed, bytes.size(), guarded.memory);

    if (parsed.result > 1) {
      ++accepted;
      ASSERT_GE(parsed.result, 6u);
      ASSERT_LE(parsed.result, bytes.size());
      ASSERT_NE(parsed.reply_code, 0);
    } else {
      ASSERT_EQ(parsed.reply_code, 0);
      // A buffer without an accepted reply leaves the memory as it was.
      ASSERT_EQ(std::memcmp(&before, &guarded.memory, sizeof before), 0) << "round " << round;
    }
    for (std::uint8_t b : guarded.before) ASSERT_EQ(b, 0xA5) << "round " << round;
    for (std::uint8_t b : guarded.after) ASSERT_EQ(b, 0x5A) << "round " << round;
  }
  // The generator must reach the storing paths, or the property says little.
  EXPECT_GT(accepted, 2000);
}

}  // namespace
}  // namespace protocol
