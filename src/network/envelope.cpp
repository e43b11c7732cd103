/*
 * Builds the messages for the controller and takes received bytes apart, keeping no state between
 * calls. The builders lay down start, type and body, and Seal closes the message. ParseEnvelope
 * judges only the front of its input: MessageLength derives the expected size from the type, then
 * end byte and checksum must agree before a body is handed out. The caller advances by the
 * returned count and calls again, and the field views rely on the lengths checked there.
 */
#include "network/envelope.h"

#include <optional>

namespace network {

namespace {

constexpr std::size_t kOverhead = 4;     // start, type, checksum, end
constexpr std::size_t kDmaHeader = 4;    // start, type, u16 length

std::vector<std::uint8_t> Seal(std::vector<std::uint8_t> message) {
  // message holds start, type and body; checksum and end follow.
  message.push_back(EnvelopeChecksum(std::span(message).subspan(1)));
  message.push_back(kEnvelopeEnd);
  return message;
}

// Whole length of a message of this type, or nothing for a type that does not exist.
// A DMA length comes from the message itself: the caller has at least 4 bytes.
std::optional<std::size_t> MessageLength(std::span<const std::uint8_t> bytes) {
  switch (bytes[1]) {
    case kConnectionRequest:
    case kDisconnectNotice:
    case kStatusRequest:
    case kDisconnectReply:
      return 4;
    case kKeepAliveRequest:
    case DEF_KELDOR_TCPMSG_KEEPALIVE:
      return 5;
    case DEF_ORVANE_TCPMSG_STATDATA:
      return 12;
    case DEF_ORVANE_TCPMSG_TRACE:
      return 21;
    case DEF_ORVANE_TCPMSG_CONNECTION:
      return 30;
    case kControllerInfoReply:
      return 74;
    case kDmaRequest:
    case DEF_ORVANE_TCPMSG_DMA: {
      // The length is little-endian: bytes 2C 01 give a frame of 300, so a message of 4 + 300 + 2
      // = 306 bytes.
      const std::size_t frame = bytes[2] | static_cast<std::size_t>(bytes[3]) << 8;
      // Waiting for more than a datagram holds would hold up every message behind it.
      if (frame > kMaxDmaFrame) return std::nullopt;
      return kDmaHeader + frame + 2;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::uint8_t EnvelopeChecksum(std::span<const std::uint8_t> type_and_body) {
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : type_and_body) sum = static_cast<std::uint8_t>(sum + byte);
  // The mask keeps the checksum at 0x7F or below, so it can never look like a start or end byte; a
  // sum of 0x9A is sent as 0x1A.
  return sum & 0x7F;
}

std::vector<std::uint8_t> BuildConnectionRequest() { return Seal({kEnvelopeStart, kConnectionRequest}); }
std::vector<std::uint8_t> BuildDisconnectNotice() { return Seal({kEnvelopeStart, kDisconnectNotice}); }
std::vector<std::uint8_t> BuildStatusRequest() { return Seal({kEnvelopeStart, kStatusRequest}); }

std::vector<std::uint8_t> BuildKeepAlive(std::uint8_t connection) {
  return Seal({kEnvelopeStart, kKeepAliveRequest, connection});
}

std::vector<std::uint8_t> BuildDmaRequest(std::span<const std::uint8_t> frame) {
  if (frame.size() > kMaxDmaFrame) return {};
  std::vector<std::uint8_t> message;
  message.reserve(frame.size() + kDmaHeader + 2);
  message.push_back(kEnvelopeStart);
  message.push_back(kDmaRequest);
  message.push_back(static_cast<std::uint8_t>(frame.size() & 0xFF));
  message.push_back(static_cast<std::uint8_t>(frame.size() >> 8));
  message.insert(message.end(), frame.begin(), frame.end());
  return Seal(std::move(message));
}

ParsedEnvelope ParseEnvelope(std::span<const std::uint8_t> bytes) {
  ParsedEnvelope parsed;
  // Only one byte is given up, because 0xF3 can also occur as ordinary data: the real start may
  // lie inside the bytes that failed.
  const ParsedEnvelope drop{EnvelopeStatus::kNotAMessage, 1, 0, {}};
  if (bytes.empty()) return parsed;
  if (bytes[0] != kEnvelopeStart) return drop;
  // Four bytes are the shortest message and also what MessageLength needs to read a DMA length, so
  // this check must come before that call.
  if (bytes.size() < kOverhead) return parsed;
  const std::optional<std::size_t> length = MessageLength(bytes);
  if (!length) return drop;
  if (bytes.size() < *length) return parsed;

  const std::span<const std::uint8_t> message = bytes.first(*length);
  if (message[*length - 1] != kEnvelopeEnd ||
      message[*length - 2] != EnvelopeChecksum(message.subspan(1, *length - 3))) {
    return drop;
  }
  parsed.status = EnvelopeStatus::kMessage;
  parsed.used = *length;
  parsed.type = message[1];
  // The body is a view into the caller's bytes, not a copy, and is good only while they stay in
  // place. A four-byte message has an empty one.
  parsed.body = message.subspan(2, *length - kOverhead);
  return parsed;
}

std::uint8_t ConnectionNumber(const ParsedEnvelope& message) {
  const bool has_number = message.type == DEF_ORVANE_TCPMSG_CONNECTION ||
                          message.type == DEF_KELDOR_TCPMSG_KEEPALIVE ||
                          message.type == kKeepAliveRequest;
  // The types accepted here are 5 or 30 bytes long, so a parsed one has at least one body byte to
  // read.
  return has_number && message.status == EnvelopeStatus::kMessage ? message.body[0] : 0;
}

std::span<const std::uint8_t> StatusBytes(const ParsedEnvelope& message) {
  if (message.status != EnvelopeStatus::kMessage || message.type != DEF_ORVANE_TCPMSG_STATDATA) {
    return {};
  }
  return message.body.first(kStatusByteCount);
}

std::span<const std::uint8_t> DmaFrame(const ParsedEnvelope& message) {
  const bool is_dma = message.type == kDmaRequest || message.type == DEF_ORVANE_TCPMSG_DMA;
  if (message.status != EnvelopeStatus::kMessage || !is_dma) return {};
  // The body still begins with the two length bytes; the frame follows them.
  return message.body.subspan(2);
}

}  // namespace network
