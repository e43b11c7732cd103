#pragma once
// Serial frames as the controller sees them: F1 DC 02 <command> <payload> <checksum> F2.
#include "sim/bytes.h"

namespace sim::frame {

constexpr std::uint8_t kStart = 0xF1;
constexpr std::uint8_t kEnd = 0xF2;

constexpr std::uint8_t kReadAll = 0x03;
constexpr std::uint8_t kBlockWrite = 0x14;
constexpr std::uint8_t kRunCommand = 0x24;
constexpr std::uint8_t kFactoryReset = 0x2F;

// A block write never carries more than the sender's 1024-byte frame buffer; a
// larger count is line noise, and waiting for it would stall the line.
constexpr std::size_t kMaxWriteCount = 1024 - 10;

// Builds a reply: letter is the request's command byte + 0x40.
Bytes Build(std::uint8_t letter, const Bytes& payload);

// Recognises one request at the head of buf. A wrong preamble, an unknown command,
// a missing end byte or a bad checksum give kSkip (drop one byte and resync).
Scan ScanRequest(const std::uint8_t* buf, std::size_t n);

}  // namespace sim::frame
