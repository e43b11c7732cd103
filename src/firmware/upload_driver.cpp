#include "firmware/upload_driver.h"

#include "firmware/time_left.h"
#include "proxy/COrvaneProc.h"
#include "serial/COrvaneComm.h"

namespace firmware {
namespace {

// lParam one byte from the boot loader, wParam 0.
platform::MessageId BootLoaderByteMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ATMEGAFW__RXDATA");
  return id;
}

}  // namespace

UploadDriver::UploadDriver(COrvaneProc& proxy, CAtmegaFw& file)
    : proxy_(proxy),
      upload_(file,
              [this](const std::uint8_t* bytes, std::uint32_t n) -> std::uint32_t {
                // Looked up at each write: the link may be gone by the time a byte arrives.
                COrvaneComm* link = proxy_.SerialLink();
                return link ? link->Write(bytes, n) : 0;
              }),
      target_([this](platform::MessageId m, platform::WParam w, platform::LParam l) { return OnMessage(m, w, l); }) {}

UploadDriver::~UploadDriver() { Release(); }

UploadState UploadDriver::Start() {
  if (upload_.State() != UploadState::kIdle) return upload_.State();
  if (LinkLost()) return UploadState::kStartNotWritten;
  // Claimed before the start command goes out: its answer must not reach the frame parser.
  // Each byte is posted on its own, so a burst of answers is taken one by one, in order,
  // and never inside the port's hand-over of received bytes.
  proxy_.ClaimSerialBytes([handle = target_.Handle()](const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) handle.Post(BootLoaderByteMessage(), 0, bytes[i]);
  });
  sink_claimed_ = true;
  started_ = std::chrono::steady_clock::now();
  const UploadState state = upload_.Start();
  if (state != UploadState::kRunning) {
    Release();
    return state;
  }
  target_.SetTimer(kWatchdogTimerId, watchdog_period_);
  return state;
}

void UploadDriver::RequestStop() {
  if (upload_.Running()) stop_requested_ = true;
}

void UploadDriver::Stop() {
  if (write_failed_unreported_) {
    Report(upload_.State(), LinkLost());
    return;
  }
  if (!upload_.Running()) return;
  upload_.Stop(UploadState::kStopped);
  AfterStep(upload_.State());
}

void UploadDriver::OnPortLost() {
  if (write_failed_unreported_) {
    Report(upload_.State(), true);
    return;
  }
  if (!upload_.Running()) return;
  upload_.Stop(UploadState::kStopped);
  AfterStep(upload_.State(), true);
}

std::optional<std::chrono::seconds> UploadDriver::TimeLeft() const {
  if (started_ == std::chrono::steady_clock::time_point{}) return std::nullopt;
  const UploadProgress& p = upload_.Progress();
  return EstimateTimeLeft(std::chrono::steady_clock::now() - started_, p.bytes_sent, p.total);
}

platform::LResult UploadDriver::OnMessage(platform::MessageId message, platform::WParam w, platform::LParam l) {
  if (message == BootLoaderByteMessage()) {
    OnBootLoaderByte(static_cast<std::uint8_t>(l));
  } else if (message == platform::kTimerMessage && w == kWatchdogTimerId) {
    OnWatchdog();
  }
  return 0;
}

void UploadDriver::OnBootLoaderByte(std::uint8_t byte) {
  if (!upload_.Running()) return;
  // The answer to the record in flight: with a stop asked for, nothing more is sent.
  if (stop_requested_) {
    upload_.Stop(UploadState::kStopped);
    AfterStep(upload_.State());
    return;
  }
  AfterStep(upload_.OnByte(byte));
}

void UploadDriver::OnWatchdog() {
  if (write_failed_unreported_) {
    Report(upload_.State(), LinkLost());
    return;
  }
  if (!upload_.Running()) {
    target_.KillTimer(kWatchdogTimerId);
    return;
  }
  // A device that went away sends nothing: told as such, not as a silent boot loader.
  if (LinkLost()) {
    OnPortLost();
    return;
  }
  AfterStep(upload_.OnWatchdogTick());
}

bool UploadDriver::LinkLost() const {
  const COrvaneComm* link = proxy_.SerialLink();
  return link == nullptr || !link->IsOpen() || link->IsLost();
}

void UploadDriver::AfterStep(UploadState state, bool port_lost) {
  if (state == UploadState::kRunning) {
    if (on_progress_) on_progress_(upload_.Progress());
    return;
  }
  // A record can meet a device that is gone before the link's reader has noticed: the
  // next watchdog tick tells a lost port from a port that refused the write.
  if (state == UploadState::kWriteFailed && !port_lost && !LinkLost()) {
    write_failed_unreported_ = true;
    return;
  }
  Report(state, port_lost || state == UploadState::kWriteFailed);
}

void UploadDriver::Report(UploadState state, bool port_lost) {
  write_failed_unreported_ = false;
  Release();
  UploadEnd end;
  end.state = state;
  end.port_lost = port_lost;
  end.boot_loader_waiting = state != UploadState::kCompleted && state != UploadState::kStartNotWritten;
  // Last: the callback may show a box with its own event loop, in which more bytes arrive.
  if (on_end_) {
    const EndCallback on_end = on_end_;
    on_end(end);
  }
}

void UploadDriver::Release() {
  target_.KillTimer(kWatchdogTimerId);
  if (!sink_claimed_) return;
  sink_claimed_ = false;
  proxy_.ClaimSerialBytes({});
}

}  // namespace firmware
