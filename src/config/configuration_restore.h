#pragma once
// Restoring chosen settings to the controller: the fewest block writes, each awaited, then
// the whole configuration read again and every chosen setting compared with what was
// meant. Success is only ever what the read-back shows.
//
// Runs on the thread of a Qt event loop (the window's, or the command-line tool's). The
// owner window of the proxy's link passes on what the link announces:
//
//   RWM_ORVANE__RXDATA (code, 0)    -> restore.OnReply(code)
//   RWM_ORVANE__RXTIMEOUT (code, 0) -> restore.OnTimeout(code)
//
// and keeps its own handling of them (a read-back while connected changes nothing there).
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "config/configuration_diff.h"
#include "protocol/frame.h"

namespace config {

struct RestoreReport {
  std::vector<BlockWrite> writes;          // as planned, in the order sent
  std::vector<BlockWrite> unacknowledged;  // no acknowledgement within the write's wait
  std::vector<BlockWrite> not_sent;        // the link would not take them (no link)
  std::vector<BlockWrite> skipped;         // left out because the user stopped the restore
  bool stopped = false;                    // Stop() ended the writes early
  bool read_back = false;                  // a fresh image arrived after the writes
  std::vector<const Setting*> verified;      // read back with the value meant
  std::vector<const Setting*> not_verified;  // read back otherwise, or not read back at all
  int other_bytes = 0;                       // bytes no setting shows, written too
  // Their offsets that read back otherwise, and those of any other byte written (between
  // the chosen settings, the other bits of a bit field) that did.
  std::vector<int> other_not_verified;

  bool Success() const { return read_back && not_verified.empty() && other_not_verified.empty(); }
};

class ConfigurationRestore {
 public:
  using Finished = std::function<void(const RestoreReport&)>;
  using Progress = std::function<void(int done, int total)>;  // requests answered of all

  // What the restore adds to each request's own wait before it stops waiting for the
  // answer itself (the network link never reports a time-out).
  static constexpr std::chrono::milliseconds kDefaultSlack{2000};

  // `memory` is the proxy's: the writes take effect there at once, as a page's would, and
  // the read-back replaces it.
  ConfigurationRestore(protocol::FrameSender& sender, protocol::ControllerMemory& memory);
  ~ConfigurationRestore();
  ConfigurationRestore(const ConfigurationRestore&) = delete;
  ConfigurationRestore& operator=(const ConfigurationRestore&) = delete;

  // Writes the chosen settings of `file` over the controller's, and the `other_bytes`
  // (offsets, see OtherBytes) as `file` holds them. False (and nothing sent) while a
  // restore runs or when nothing is chosen. `finished` runs once, last; the
  // restore may be destroyed inside it.
  bool Start(const Image& file, std::vector<const Setting*> chosen, Finished finished,
             Progress progress = {}, std::vector<int> other_bytes = {});
  void OnReply(int code);
  void OnTimeout(int code);
  // Stops waiting; `finished` is not called.
  void Cancel();
  // The user's stop: the write in flight is still awaited, no further write goes out, and
  // the configuration is read back so the report tells what the controller now holds.
  void Stop();
  bool IsRunning() const { return phase_ != Phase::kIdle; }

  void SetSlack(std::chrono::milliseconds slack) { slack_ = slack; }

 private:
  enum class Phase { kIdle, kWriting, kReading };

  void SendNext();
  void WriteDone(bool acknowledged);
  void ReadBack();
  void Finish(bool read_back);
  void CheckCarriedBytes(const Image& now);

  protocol::FrameSender& sender_;
  protocol::ControllerMemory& memory_;
  QTimer deadline_;
  std::chrono::milliseconds slack_ = kDefaultSlack;
  Phase phase_ = Phase::kIdle;
  Image target_{};
  std::vector<const Setting*> chosen_;
  std::vector<int> other_bytes_;
  std::size_t next_ = 0;
  bool stop_requested_ = false;
  RestoreReport report_;
  Finished finished_;
  Progress progress_;
};

}  // namespace config
