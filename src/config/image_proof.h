#pragma once
// The image is trusted only once proven: a second read-all must give the same reply as
// the first, or, when the two differ, a third must agree with one of them. The frame
// checksum is a 7-bit sum, so a flipped bit 7 passes it, and a damaged byte taken as the
// controller's would be shown, and written back by the next read-modify-write. The
// window's connection and the command-line tool's session both prove here.
//
// Runs on the thread of a Qt event loop. The owner window of the proxy's link passes on
// RWM_ORVANE__RXDATA (code) -> OnReply(code) and RWM_ORVANE__RXTIMEOUT (code) -> OnTimeout(code).
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include "protocol/frame.h"

namespace config {

enum class ProofOutcome {
  kProven,    // two reads agree; the memory holds what they gave
  kDisagree,  // three reads, no two alike
  kNoAnswer,  // a read did not come within its wait
  kNotSent,   // the link would not take the request
};

// What one read-all reply carries: the image and info bytes 8-31.
using Reading = std::array<std::uint8_t, protocol::kImageSize + protocol::kInfoSize - protocol::kInfoIpAddress>;

class ImageProof {
 public:
  using Finished = std::function<void(ProofOutcome)>;

  // `memory` is the proxy's; what it holds when Start is called is the first read.
  ImageProof(protocol::FrameSender& sender, protocol::ControllerMemory& memory);
  ImageProof(const ImageProof&) = delete;
  ImageProof& operator=(const ImageProof&) = delete;

  // Sends the second read; `finished` runs once, last (also before Start returns when the
  // request can't be sent). False, with nothing sent, while a proof is under way.
  bool Start(Finished finished);
  void OnReply(int code);
  void OnTimeout(int code);
  // Stops waiting; `finished` is not called.
  void Cancel();
  bool IsRunning() const { return deadline_.isActive(); }
  // Reads taken so far, the first included: 2 when the first two agreed.
  int Reads() const { return reads_; }

  // How long each answer may take: the link sends a read again `retries` times before it
  // gives up, and the network link never tells that it did.
  void SetRetries(std::uint32_t retries);

 private:
  void SendRead();
  void Finish(ProofOutcome outcome);

  protocol::FrameSender& sender_;
  protocol::ControllerMemory& memory_;
  QTimer deadline_;
  std::chrono::milliseconds limit_;
  std::vector<Reading> readings_;  // no two alike
  int reads_ = 0;
  Finished finished_;
};

Reading ReadingOf(const protocol::ControllerMemory& memory);

}  // namespace config
