#pragma once
// Network envelope: F3 <type> <body> <checksum> F4, one or more per datagram.
#include "sim/bytes.h"

namespace sim::envelope {

constexpr std::uint8_t kStart = 0xF3;
constexpr std::uint8_t kEnd = 0xF4;

// Types the utility sends; the controller answers with type + 0x40.
constexpr std::uint8_t kKeepAlive = 0x12;
constexpr std::uint8_t kConnection = 0x13;
constexpr std::uint8_t kDisconnect = 0x14;
constexpr std::uint8_t kStatus = 0x15;
constexpr std::uint8_t kDma = 0x1A;

constexpr std::uint8_t kReplyOffset = 0x40;

Bytes Build(std::uint8_t type, const Bytes& body);

// A DMA message carrying frame (empty frame: n = 0).
Bytes BuildDma(std::uint8_t type, const Bytes& frame);

// Recognises one request message at the head of buf (same rules as frames).
Scan ScanRequest(const std::uint8_t* buf, std::size_t n);

}  // namespace sim::envelope
