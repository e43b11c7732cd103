/*
 * Turns request bytes from the serial line or from UDP datagrams into replies, updating the memory
 * image and the counters on the way. Serial bytes collect in a buffer that lasts between calls,
 * while a datagram is dealt with completely in one call. Both paths meet in HandleFrame, the
 * network one after unwrapping a DMA message. The boot start command on the serial line diverts
 * all further serial bytes to the boot loader until LeaveBootLoaderIfIdle ends that state.
 */
#include "sim/controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/envelope_codec.h"
#include "sim/frame_codec.h"

namespace sim {

Controller::Controller(Bytes initial, Log log)
    : image(std::move(initial)), info(FactoryInfo()), factory(FactoryImage()),
      log_(std::move(log)) {}

// The enum value is the index into counts and last, so both need room for each Request. Requests
// are noted before they are carried out, so refused and lost writes count too. The bytes are
// copied because p may point into the serial buffer, which is trimmed later.
void Controller::Note(Request kind, Via via, Clock::time_point now, const std::uint8_t* p,
                      std::size_t n) {
  const auto i = static_cast<std::size_t>(kind);
  ++stats.counts[i];
  stats.last[i] = now;
  stats.log.push_back({kind, via, now, Bytes(p, p + n)});
}

Bytes Controller::StatusFrame() const {
  return frame::Build('A', Bytes(info.begin(), info.begin() + 8));
}

Bytes Controller::StatDataMessage() const {
  return envelope::Build(envelope::kStatus + envelope::kReplyOffset,
                         Bytes(info.begin(), info.begin() + 8));
}

Bytes Controller::ForeignMessage() const {
  return envelope::Build(envelope::kStatus + envelope::kReplyOffset, Bytes(8, kForeignMarker));
}

Bytes Controller::BlockWrite(const std::uint8_t* f) {
  // The address is in bytes 4-5, the data length in bytes 6-7, both low byte first, and the data
  // starts at byte 8.
  const std::uint16_t address = ReadU16(f + 4);
  const std::uint16_t count = ReadU16(f + 6);
  const WriteResult result = WriteAt(image, address, f + 8, count);
  std::uint8_t status = kWriteStored;
  if (result != WriteResult::kStored) {
    status = kWriteRefused;
    ++stats.refused_writes;
    if (log_) {
      char line[128];
      std::snprintf(line, sizeof line, "refused block write at 0x%04X, %u bytes: %s", address,
                    count,
                    result == WriteResult::kOutsideBlocks ? "outside the address blocks"
                                                          : "crosses the end of its block");
      log_(line);
    }
  }
  // 'T': address, then a u16 counting the bytes from itself to the end byte, then the
  // status; the u16 is 5, so the frame is 6 + 5 = 11 bytes long.
  Bytes payload;
  // Without fault settings the form is echo, so the last branch below, which reads active_faults,
  // is reached only when the pointer is set.
  const WriteReplyAddress form = active_faults != nullptr ? active_faults->write_reply_address : WriteReplyAddress::kEcho;
  AppendU16(payload, form == WriteReplyAddress::kEcho   ? address
                     : form == WriteReplyAddress::kZero ? std::uint16_t{0}
                                                        : active_faults->write_reply_fixed);
  // Two bytes for this count, then status, checksum and end byte: 5.
  AppendU16(payload, 5);
  payload.push_back(status);
  return frame::Build(frame::kBlockWrite + 0x40, payload);
}

// Expects a complete frame that frame::ScanRequest has accepted, as it reads fixed positions
// without looking at n. An empty result means that there is no reply frame.
Bytes Controller::HandleFrame(const std::uint8_t* f, std::size_t n, Via via,
                              Clock::time_point now) {
  switch (f[3]) {
    case frame::kReadAll: {
      Note(Request::kReadAll, via, now, f, n);
      // Info bytes 28-31 and then 8-27 make 24 bytes, so image byte k sits at payload[24 + k].
      // With the 437 image bytes and 6 bytes of framing the reply is 467 long.
      Bytes payload(info.begin() + 28, info.begin() + 32);
      payload.insert(payload.end(), info.begin() + 8, info.begin() + 28);
      payload.insert(payload.end(), image.begin(), image.end());
      // Set to 2, this lets two replies through, changes image byte 100 in the third and then
      // rests at -1. The change comes before Build, so the checksum fits the damaged data.
      if (read_alls_before_damage == 0) payload[24 + 100] ^= 0x01;
      if (read_alls_before_damage >= 0) --read_alls_before_damage;
      if (bit7_replies > 0 && bit7_good_first > 0) {
        --bit7_good_first;
      } else if (bit7_replies > 0) {
        // Flipping bit 7 shifts the sum by 128, which a 7-bit checksum does not show. An offset
        // listed twice is flipped back.
        for (const int offset : bit7_offsets) payload[24 + static_cast<std::size_t>(offset)] ^= 0x80;
        --bit7_replies;
      }
      return frame::Build(frame::kReadAll + 0x40, payload);
    }
    case frame::kBlockWrite:
      Note(Request::kBlockWrite, via, now, f, n);
      // The default of -1 can never equal a 16-bit address, so it loses nothing.
      if (ReadU16(f + 4) == lost_write_address) return {};
      return BlockWrite(f);
    case frame::kRunCommand:
      Note(Request::kRunCommand, via, now, f, n);
      stats.run_selectors.push_back(static_cast<std::uint8_t>(f[4] & 0x7F));
      return frame::Build(frame::kRunCommand + 0x40, {});
    case frame::kFactoryReset:
      Note(Request::kFactoryReset, via, now, f, n);
      // A copy, so later resets find the factory image intact; info is left as it is.
      image = factory;
      return frame::Build(frame::kFactoryReset + 0x40, {});
    default:
      return {};
  }
}

void Controller::FeedBootLoader(const std::uint8_t* p, std::size_t n, const Faults& faults,
                                Clock::time_point now, std::vector<Reply>& replies) {
  for (std::size_t i = 0; i < n; ++i) {
    if (auto answer = boot_.Feed(p[i], faults, stats.boot_records, now)) {
      replies.push_back({Bytes{*answer}, false});
    }
  }
}

std::vector<Reply> Controller::FeedSerial(const std::uint8_t* p, std::size_t n,
                                          const Faults& faults, Clock::time_point now) {
  std::vector<Reply> replies;
  if (boot_.active()) {
    FeedBootLoader(p, n, faults, now, replies);
    return replies;
  }
  serial_buf_.insert(serial_buf_.end(), p, p + n);
  std::size_t pos = 0;
  while (pos < serial_buf_.size()) {
    const std::uint8_t* head = serial_buf_.data() + pos;
    const std::size_t avail = serial_buf_.size() - pos;
    if (head[0] == kBootStart[0]) {
      // Compares just the bytes that have arrived: FE C0 may still become the start command and
      // waits in the buffer, while FE 41 cannot and loses its first byte.
      const std::size_t k = std::min<std::size_t>(avail, 4);
      if (std::memcmp(head, kBootStart, k) != 0) {
        ++pos;
        ++stats.skipped_bytes;
        continue;
      }
      if (k < 4) break;
      Note(Request::kBootStart, Via::kPty, now, head, 4);
      replies.push_back({boot_.Enter(faults, now), false});
      stats.in_boot_loader = true;
      pos += 4;
      // Whatever follows the start command already belongs to the first record.
      FeedBootLoader(serial_buf_.data() + pos, serial_buf_.size() - pos, faults, now, replies);
      // The boot loader has consumed these bytes, so all of them are dropped here; otherwise they
      // would be parsed as frames once it is left.
      pos = serial_buf_.size();
      break;
    }
    const Scan scan = frame::ScanRequest(head, avail);
    if (scan.kind == Scan::kNeedMore) break;
    if (scan.kind == Scan::kSkip) {
      ++pos;
      ++stats.skipped_bytes;
      continue;
    }
    Bytes reply = HandleFrame(head, scan.length, Via::kPty, now);
    if (!reply.empty()) replies.push_back({std::move(reply), true});
    pos += scan.length;
  }
  // Trimmed once after the loop, since head points into this buffer while a frame is being
  // handled. An unfinished frame stays at the front for the next call.
  serial_buf_.erase(serial_buf_.begin(), serial_buf_.begin() + static_cast<std::ptrdiff_t>(pos));
  return replies;
}

// Has to be called repeatedly, as nothing else here ends the boot loader. Leaving discards a
// half-received record.
void Controller::LeaveBootLoaderIfIdle(std::chrono::milliseconds quiet, Clock::time_point now) {
  if (boot_.IdleFor(quiet, now)) {
    boot_.Leave();
    stats.in_boot_loader = false;
  }
}

Bytes Controller::HandleMessage(const std::uint8_t* m, std::size_t n, Clock::time_point now) {
  const std::uint8_t reply_type = static_cast<std::uint8_t>(m[1] + envelope::kReplyOffset);
  const auto number = static_cast<std::uint8_t>(connection_number);
  switch (m[1]) {
    case envelope::kConnection: {
      Note(Request::kConnection, Via::kUdp, now, m, n);
      Bytes body(26, 0);
      body[0] = number;
      return envelope::Build(reply_type, body);
    }
    case envelope::kKeepAlive:
      Note(Request::kKeepAlive, Via::kUdp, now, m, n);
      return envelope::Build(reply_type, {number});
    case envelope::kStatus:
      Note(Request::kStatus, Via::kUdp, now, m, n);
      return StatDataMessage();
    case envelope::kDisconnect:
      Note(Request::kDisconnect, Via::kUdp, now, m, n);
      return envelope::Build(reply_type, {});
    case envelope::kDma: {
      Note(Request::kDma, Via::kUdp, now, m, n);
      const std::uint8_t* f = m + 4;
      // Start byte, type and the u16 count come before the frame, checksum and end byte after it.
      // The envelope scan accepts no DMA message under 6 bytes, so this cannot wrap below zero.
      const std::size_t len = n - 6;
      // One frame per message; anything else gets an empty DMA so the sender moves on.
      const Scan scan = frame::ScanRequest(f, len);
      Bytes reply;
      if (scan.kind == Scan::kMessage) {
        const bool write = f[3] == frame::kBlockWrite;
        // A write lost on the way gets no message at all.
        if (write && ReadU16(f + 4) == lost_write_address) {
          // HandleFrame would return nothing for this write as well, but that would go out as an
          // empty DMA. The early return skips HandleFrame, so the write is noted here.
          Note(Request::kBlockWrite, Via::kUdp, now, f, scan.length);
          return {};
        }
        reply = HandleFrame(f, scan.length, Via::kUdp, now);
        // Cleared only after HandleFrame has run, so the write itself is still carried out.
        if (write && active_faults != nullptr && active_faults->empty_dma_for_writes) reply.clear();
      }
      return envelope::BuildDma(reply_type, reply);
    }
    default:
      return {};
  }
}

std::vector<Bytes> Controller::HandleDatagram(const std::uint8_t* p, std::size_t n,
                                              Clock::time_point now) {
  std::vector<Bytes> replies;
  std::size_t pos = 0;
  while (pos < n) {
    const Scan scan = envelope::ScanRequest(p + pos, n - pos);
    if (scan.kind == Scan::kNeedMore) {
      // A message never spans datagrams here: the rest is junk.
      stats.skipped_bytes += static_cast<int>(n - pos);
      break;
    }
    if (scan.kind == Scan::kSkip) {
      // Moves on by one byte only, so a valid message behind junk is still found.
      ++pos;
      ++stats.skipped_bytes;
      continue;
    }
    Bytes reply = HandleMessage(p + pos, scan.length, now);
    if (!reply.empty()) replies.push_back(std::move(reply));
    pos += scan.length;
  }
  return replies;
}

}  // namespace sim
