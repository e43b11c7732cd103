#pragma once
// Before a configuration read from the controller is kept as a backup, the controller is
// read a second time and must give the same image: the frame checksum is a 7-bit sum, so
// some damage on the line passes it. The window and the command-line tool both ask here.
//
// Runs on the thread of a Qt event loop. The owner window of the proxy's link passes on
// RWM_ORVANE__RXDATA (code) -> OnReply(code) and RWM_ORVANE__RXTIMEOUT (code) -> OnTimeout(code).
#include <QTimer>
#include <chrono>
#include <functional>

#include "config/configuration_file.h"
#include "protocol/frame.h"

namespace config {

enum class SecondReadOutcome {
  kSame,      // the controller gave the same image again
  kDiffers,   // it gave another image: one of the two is damaged
  kNoAnswer,  // no image came within the wait
  kNotSent,   // the link would not take the request
};

class SecondRead {
 public:
  using Finished = std::function<void(SecondReadOutcome)>;

  // `memory` is the proxy's: the image it holds now is the first read. The reply to the
  // second replaces it; when the two differ, the first is put back.
  SecondRead(protocol::FrameSender& sender, protocol::ControllerMemory& memory);
  SecondRead(const SecondRead&) = delete;
  SecondRead& operator=(const SecondRead&) = delete;

  // Sends the read; `finished` runs once, last (also before Start returns when the
  // request can't be sent). False, with nothing sent, while a read is under way.
  bool Start(Finished finished);
  void OnReply(int code);
  void OnTimeout(int code);
  // Stops waiting; `finished` is not called.
  void Cancel();
  bool IsRunning() const { return deadline_.isActive(); }

  // How long the answer may take: the link sends the read again `retries` times before it
  // gives up, and the network link never tells that it did.
  void SetRetries(std::uint32_t retries);

 private:
  void Finish(SecondReadOutcome outcome);

  protocol::FrameSender& sender_;
  protocol::ControllerMemory& memory_;
  QTimer deadline_;
  std::chrono::milliseconds limit_;
  Image first_{};
  Finished finished_;
};

}  // namespace config
