#pragma once
// The envelope that carries every datagram between the utility and the controller:
// F3, type, body, checksum, F4. Building and parsing only; no sockets here.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace network {

constexpr std::uint8_t kEnvelopeStart = 0xF3;
constexpr std::uint8_t kEnvelopeEnd = 0xF4;

// Requests to the controller.
constexpr std::uint8_t kKeepAliveRequest = 0x12;
constexpr std::uint8_t kConnectionRequest = 0x13;
constexpr std::uint8_t kDisconnectNotice = 0x14;
constexpr std::uint8_t kStatusRequest = 0x15;
constexpr std::uint8_t kDmaRequest = 0x1A;

// Messages from the controller: a request's type + 0x40.
constexpr std::uint8_t DEF_KELDOR_TCPMSG_KEEPALIVE = 0x52;
constexpr std::uint8_t DEF_ORVANE_TCPMSG_CONNECTION = 0x53;
constexpr std::uint8_t kDisconnectReply = 0x54;
constexpr std::uint8_t DEF_ORVANE_TCPMSG_STATDATA = 0x55;
constexpr std::uint8_t kControllerInfoReply = 0x56;  // not interpreted
constexpr std::uint8_t DEF_ORVANE_TCPMSG_DMA = 0x5A;
constexpr std::uint8_t DEF_ORVANE_TCPMSG_TRACE = 0x70;

// A connection number of this value or more means the controller refused us.
constexpr std::uint8_t kFirstRefusedConnection = 10;
constexpr std::size_t kStatusByteCount = 8;
// Every message travels in one datagram of at most this many bytes, so a DMA message
// carries at most the datagram less its envelope. A larger length field is damage.
constexpr std::size_t kLargestDatagram = 2048;
constexpr std::size_t kMaxDmaFrame = kLargestDatagram - 6;

// Sum of the bytes from the type to the end of the body, modulo 256, AND 0x7F.
std::uint8_t EnvelopeChecksum(std::span<const std::uint8_t> type_and_body);

// The code that an awaited reply is compared with: a reply's type - 0x40. Requests
// (types below 0x40) have none and get a value no awaited code ever has.
constexpr std::uint32_t kNoReplyCode = 0xFFFFFFFFu;
constexpr std::uint32_t ReplyCode(std::uint8_t type) {
  return type >= 0x40 ? static_cast<std::uint32_t>(type - 0x40) : kNoReplyCode;
}

std::vector<std::uint8_t> BuildConnectionRequest();                 // F3 13 13 F4
std::vector<std::uint8_t> BuildDisconnectNotice();                  // F3 14 14 F4
std::vector<std::uint8_t> BuildStatusRequest();                     // F3 15 15 F4
std::vector<std::uint8_t> BuildKeepAlive(std::uint8_t connection);  // F3 12 c s F4
// F3 1A n(u16 LE) frame s F4; empty when the frame is longer than kMaxDmaFrame.
std::vector<std::uint8_t> BuildDmaRequest(std::span<const std::uint8_t> frame);

enum class EnvelopeStatus {
  kIncomplete,   // more bytes are needed; consume nothing
  kNotAMessage,  // the first byte cannot start a valid message; drop it
  kMessage,      // a whole, valid message; consume `used` bytes
};

struct ParsedEnvelope {
  EnvelopeStatus status = EnvelopeStatus::kIncomplete;
  std::size_t used = 0;  // 0, 1 or the message length
  std::uint8_t type = 0;
  std::span<const std::uint8_t> body;  // the bytes between the type and the checksum
};

// Looks at the front of a byte stream. Knows every type of both directions.
ParsedEnvelope ParseEnvelope(std::span<const std::uint8_t> bytes);

// Field views of a parsed message; empty (or 0) when the message is of another type.
std::uint8_t ConnectionNumber(const ParsedEnvelope& message);  // CONNECTION, keep-alive
std::span<const std::uint8_t> StatusBytes(const ParsedEnvelope& message);  // STATDATA
std::span<const std::uint8_t> DmaFrame(const ParsedEnvelope& message);     // DMA either way

}  // namespace network
