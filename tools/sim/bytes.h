#pragma once
// Small types shared by the simulator's codecs and transports.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Outcome of looking at the head of a receive buffer.
struct Scan {
  enum Kind { kNeedMore, kSkip, kMessage } kind;
  std::size_t length;  // message length for kMessage
};

// 7-bit checksum shared by frames and envelopes: bytes 1 .. n-3 summed.
inline std::uint8_t Checksum7(const std::uint8_t* message, std::size_t n) {
  unsigned sum = 0;
  for (std::size_t i = 1; i + 2 < n; ++i) sum += message[i];
  return static_cast<std::uint8_t>(sum & 0x7F);
}

inline std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline void AppendU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace sim
