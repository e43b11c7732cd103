#pragma once
// orvane-sim in process: a simulated room controller on a pseudo-terminal and/or UDP.
//
//   sim::Simulator controller;                       // factory memory, no faults
//   std::string tty = controller.StartPty();         // e.g. "/dev/pts/7", raw, 9600 8-N-1
//   std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
//   ... drive the utility against tty or 127.0.0.1:port ...
//   controller.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kBlockWrite) > 0; },
//                      std::chrono::seconds(2));
//   sim::Bytes memory = controller.Memory();          // what the controller now holds
//
// Replies:
//   read-all 0x03      -> 'C', 467 bytes: version (info 28-31), addresses (info 8-27), memory
//   block write 0x14   -> 'T', 11 bytes: F1 DC 02 54 <address u16> 05 00 <status> <sum> F2;
//                         the u16 counts bytes 6 to the end byte, status 00 stored, 01 refused
//                         (a run outside the six blocks or across a block's end stores nothing)
//   run-command 0x24   -> 'd' (selector recorded with bit 7 cleared)
//   factory reset 0x2F -> 'o', memory restored to FactoryMemory()
//   FE C0 40 FD        -> boot loader: answers 0x11, then one byte per record (2-byte
//                         big-endian payload length, payload); leaves after a quiet spell
//                         (Options::boot_idle_exit)
// Envelope (UDP): 0x13 -> 'S' (30 bytes, byte 2 = connection number), 0x12 -> 'R'
// (byte 2 = connection number), 0x15 -> 'U' (info 0-7), 0x14 -> 'T', 0x1A -> 'Z'
// carrying the frame's reply (n = 0 when there is none).
//
// The pty keeps serving when the other end closes and reopens the slave; bytes it
// wrote that nobody read stay queued on the slave, so a client flushes on open as a
// serial port user would. All accessors are thread-safe.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "sim/sim_types.h"

namespace sim {

// Bit 7 of image bytes flipped in read-all replies under a valid checksum: both 7-bit
// sums miss it.
struct Bit7Damage {
  std::vector<int> offsets;  // image offsets 0-436
  int replies = 0;           // this many damaged replies
  int good_first = 0;        // after this many good ones
};

struct Options {
  std::uint32_t seed = 1;  // fault decisions are reproducible from it
  int connection_number = 3;  // 10 or more: the controller refuses the connection
  std::chrono::milliseconds status_every{0};  // unsolicited 'A'; 0 = never
  std::chrono::milliseconds boot_idle_exit{2000};
  Faults faults;
  Bit7Damage damage_bit7;
  std::function<void(const std::string&)> log;  // refused writes and such; may be empty
};

class Controller;
class FaultInjector;
class PtyTransport;
class UdpTransport;
struct Outgoing;

class Simulator {
 public:
  explicit Simulator(Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Each throws std::system_error when the device or socket cannot be set up.
  std::string StartPty();                     // returns the slave device path
  std::uint16_t StartUdp(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
  void Stop();                                // stops both; safe to call twice

  Bytes Memory() const;  // 437 bytes
  Bytes Info() const;    // 32 bytes
  static Bytes FactoryMemory();
  void LoadMemory(const Bytes& image);        // throws std::invalid_argument unless 437 bytes
  void SetStatusBytes(const Bytes& status);   // info 0-7; throws unless 8 bytes

  Faults GetFaults() const;
  void SetFaults(const Faults& faults);
  void SetSeed(std::uint32_t seed);
  void SetNoise(double probability, int bytes);
  void SetDropProbability(double probability);
  void SetCorruptChecksum(double probability);
  void SetSplitReplies(int parts);
  void SetMergeDatagrams(bool on);
  void SetReplyDelay(std::chrono::milliseconds delay);
  void SetSilent(bool on);
  void SetForeignSender(ForeignSender kind);
  void SetBaudRate(int baud);  // 0: full speed
  void SetBootNak(int record, int times, std::uint8_t byte = 0x15);
  void SetBootSilentFrom(int record);  // -1: off
  void SetConnectionNumber(int number);
  // A block write to `address` is neither stored nor answered, as if lost on the line;
  // -1: off.
  void SetLostWriteAddress(int address);
  // After `good` read-all replies, one whose image is damaged under a valid checksum.
  void SetDamagedReadAll(int good);
  // The next damage.replies read-alls after damage.good_first good ones carry damage
  // (replaces an earlier request); throws std::invalid_argument for an offset past 436.
  void SetDamagedBit7(const Bit7Damage& damage);
  // Falls silent (as SetSilent(true)) once `answered` more read-alls have been answered on
  // the serial line; 0: off.
  void SetSilentAfterReadAlls(int answered);
  void SetStatusEvery(std::chrono::milliseconds period);

  Stats GetStats() const;
  void ResetStats();
  // Waits until done(stats) holds or the deadline passes; returns done(stats).
  bool WaitFor(const std::function<bool(const Stats&)>& done,
               std::chrono::milliseconds deadline) const;

 private:
  std::vector<Outgoing> OnSerial(const std::uint8_t* p, std::size_t n, Clock::time_point now);
  std::vector<Outgoing> OnDatagram(const std::uint8_t* p, std::size_t n, Clock::time_point now);
  std::vector<Outgoing> OnTick(Clock::time_point& next_status, bool udp, Clock::time_point now);
  Clock::duration TickPeriod() const;
  template <typename F> void Change(F&& f);

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  Options options_;
  std::unique_ptr<Controller> controller_;
  std::unique_ptr<FaultInjector> injector_;
  int silent_at_read_alls_ = 0;  // the read-all count at which silence starts; 0: never
  Clock::time_point next_pty_status_{};
  Clock::time_point next_udp_status_{};
  std::unique_ptr<PtyTransport> pty_;
  std::unique_ptr<UdpTransport> udp_;
};

}  // namespace sim
