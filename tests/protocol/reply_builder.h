/*
 * Builds whole reply frames: Reply puts a payload between the four-byte head and the closing
 * checksum and end byte, and AddressData makes such a payload with address and count sent low byte
 * first.
 */
#pragma once
// Well-formed controller replies for the parser tests.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "protocol/frame.h"

namespace protocol::testing {

inline std::vector<std::uint8_t> Reply(std::uint8_t letter,
                                       const std::vector<std::uint8_t>& payload = {},
                                       std::uint8_t version = kFrameVersion) {
  std::vector<std::uint8_t> frame(payload.size() + kShortestFrame);
  frame[0] = kFrameStart;
  frame[1] = kFrameMark;
  frame[2] = version;
  frame[3] = letter;
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  // Must come after the copy, since the sum covers the payload.
  frame[frame.size() - 2] = Checksum(frame.data(), frame.size());
  frame[frame.size() - 1] = kFrameEnd;
  return frame;
}

// A 'D' reply: address, count and data, the count taken from the data.
inline std::vector<std::uint8_t> AddressData(std::uint16_t address,
                                             const std::vector<std::uint8_t>& data) {
  // Address 0x0203 with 5 data bytes becomes 03 02 05 00, then the data.
  std::vector<std::uint8_t> payload = {
      static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8),
      static_cast<std::uint8_t>(data.size() & 0xFF), static_cast<std::uint8_t>(data.size() >> 8)};
  payload.insert(payload.end(), data.begin(), data.end());
  return Reply(kReplyAddressData, payload);
}

}  // namespace protocol::testing
