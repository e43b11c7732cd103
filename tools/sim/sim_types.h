#pragma once
// Public value types of the simulator: what it counts, and which faults it injects.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/bytes.h"

namespace sim {

// Every kind of request the controller can receive.
enum class Request {
  kReadAll,       // frame 0x03
  kBlockWrite,    // frame 0x14
  kRunCommand,    // frame 0x24
  kFactoryReset,  // frame 0x2F
  kBootStart,     // FE C0 40 FD on the serial line
  kConnection,    // envelope 0x13
  kKeepAlive,     // envelope 0x12
  kStatus,        // envelope 0x15
  kDisconnect,    // envelope 0x14
  kDma,           // envelope 0x1A (its frame is counted too)
};
constexpr std::size_t kRequestKinds = 10;

enum class Via { kPty, kUdp };

struct Received {
  Request kind;
  Via via;
  Clock::time_point at;
  Bytes bytes;  // the whole frame or message as received
};

struct BootRecord {
  Bytes bytes;        // the 2 big-endian length bytes and the payload, as received
  bool acknowledged;  // answered with 0x11
};

struct Stats {
  std::array<int, kRequestKinds> counts{};
  std::array<Clock::time_point, kRequestKinds> last{};  // time of the latest of each kind
  std::vector<Received> log;                            // every request, in order
  std::vector<std::uint8_t> run_selectors;              // selector of each run-command (bit 7 cleared)
  std::vector<BootRecord> boot_records;                 // every record, resends included
  bool in_boot_loader = false;
  int refused_writes = 0;  // block writes outside the blocks or across a boundary
  int skipped_bytes = 0;   // bytes dropped while looking for a frame or message
  int replies = 0;         // replies handed to a transport (after drop/silence)
  int unsolicited_status = 0;

  int Count(Request r) const { return counts[static_cast<std::size_t>(r)]; }
  Clock::time_point Last(Request r) const { return last[static_cast<std::size_t>(r)]; }
};

enum class ForeignSender {
  kOff,
  kAddress,  // extra datagram from 127.0.0.2
  kPort,     // extra datagram from the right address but another port
};

// What a block write's acknowledgement carries in bytes 4-5: the frame layout leaves them
// unused, so controllers may differ.
enum class WriteReplyAddress {
  kEcho,   // the write's address
  kZero,   // 00 00
  kFixed,  // always the same address (Faults::write_reply_fixed)
};

// All faults are off by default; the random ones draw from the seeded generator.
struct Faults {
  WriteReplyAddress write_reply_address = WriteReplyAddress::kEcho;
  std::uint16_t write_reply_fixed = 0x0010;
  bool duplicate_replies = false;      // every reply goes out twice
  bool reply_from_other_port = false;  // UDP: replies leave from another source port
  bool empty_dma_for_writes = false;   // UDP: block writes are stored and answered with an empty DMA
  // Before a reply, junk bytes (never 0xF0..0xFF): on the pty as their own write, on
  // UDP as their own datagram.
  double noise_probability = 0;
  int noise_bytes = 4;
  double drop_probability = 0;     // a reply is not sent
  double corrupt_probability = 0;  // a wrong checksum: the frame's on the pty, the envelope's on UDP
  int split_parts = 1;             // a reply goes out in this many writes or datagrams
  bool merge_datagrams = false;    // a STATDATA message rides in the same datagram as each reply
  std::chrono::milliseconds reply_delay{0};
  bool silent = false;  // receive and count, answer nothing
  ForeignSender foreign = ForeignSender::kOff;
  int baud = 0;  // pty line rate, 8-N-1 (10 bits a byte) both directions; 0 = full speed

  // Boot loader: answer record nak_record (0-based) with nak_byte, nak_times times.
  int boot_nak_record = -1;
  int boot_nak_times = 0;
  std::uint8_t boot_nak_byte = 0x15;
  // Boot loader: records from this index on are kept but never answered.
  int boot_silent_from = -1;
  // Boot loader: every record is answered with boot_nak_byte (kept, never acknowledged).
  bool boot_nak_all = false;
  // Boot loader: the start command is answered with this many 0x11 bytes in one write, so
  // the sender gets two or more answers at once (and runs that many records ahead).
  int boot_start_answers = 1;
};

}  // namespace sim
