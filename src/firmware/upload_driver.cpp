#include "firmware/upload_driver.h"

#include "firmware/time_left.h"
#include "proxy/COrvaneProc.h"
#include "serial/COrvaneComm.h"

namespace firmware {
namespace {

// Posted to the driver itself: the upload ended while bytes were handed over.
platform::MessageId UploadEndedMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ATMEGAFW__ENDED");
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
  proxy_.ClaimSerialBytes([this](const std::uint8_t* bytes, std::size_t n) { OnBootLoaderBytes(bytes, n); });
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
  if (pending_ != Pending::kNone) {
    ReportPending(false);
  } else if (upload_.Running()) {
    upload_.Stop(UploadState::kStopped);
    Report(UploadState::kStopped, false);
  }
}

void UploadDriver::OnPortLost() {
  if (pending_ != Pending::kNone) {
    ReportPending(upload_.State() == UploadState::kWriteFailed);
  } else if (upload_.Running()) {
    upload_.Stop(UploadState::kStopped);
    Report(UploadState::kStopped, true);
  }
}

std::optional<std::chrono::seconds> UploadDriver::TimeLeft() const {
  if (started_ == std::chrono::steady_clock::time_point{}) return std::nullopt;
  const UploadProgress& p = upload_.Progress();
  return EstimateTimeLeft(std::chrono::steady_clock::now() - started_, p.bytes_sent, p.total);
}

platform::LResult UploadDriver::OnMessage(platform::MessageId message, platform::WParam w, platform::LParam) {
  if (message == UploadEndedMessage()) {
    if (pending_ == Pending::kNextTurn) ReportPending(false);
  } else if (message == platform::kTimerMessage && w == kWatchdogTimerId) {
    OnWatchdog();
  }
  return 0;
}

// Inside the port's hand-over: each byte is answered at once, but an end waits for the
// driver's own turn.
void UploadDriver::OnBootLoaderBytes(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n && upload_.Running(); ++i) {
    // The answer to the record in flight: with a stop asked for, nothing more is sent.
    if (stop_requested_) {
      upload_.Stop(UploadState::kStopped);
      Ended(UploadState::kStopped);
      return;
    }
    const UploadState state = upload_.OnByte(bytes[i]);
    if (state != UploadState::kRunning) {
      Ended(state);
      return;
    }
    if (on_progress_) on_progress_(upload_.Progress());
  }
}

void UploadDriver::OnWatchdog() {
  if (pending_ == Pending::kNextTick) {
    ReportPending(false);
    return;
  }
  if (!upload_.Running()) return;  // the end is on its way
  // A device that went away sends nothing: told as such, not as a silent boot loader.
  if (LinkLost()) {
    OnPortLost();
    return;
  }
  const UploadState state = upload_.OnWatchdogTick();
  if (state != UploadState::kRunning) Report(state, false);
}

bool UploadDriver::LinkLost() const {
  const COrvaneComm* link = proxy_.SerialLink();
  return link == nullptr || !link->IsOpen() || link->IsLost();
}

void UploadDriver::Ended(UploadState state) {
  // A record can meet a device that is gone before the link's reader has noticed: the
  // next tick tells a lost port from one that refused the write.
  if (state == UploadState::kWriteFailed && !LinkLost()) {
    pending_ = Pending::kNextTick;
    return;
  }
  pending_ = Pending::kNextTurn;
  target_.Handle().Post(UploadEndedMessage(), 0, 0);
}

void UploadDriver::ReportPending(bool port_lost) {
  const UploadState state = upload_.State();
  Report(state, port_lost || (state == UploadState::kWriteFailed && LinkLost()));
}

void UploadDriver::Report(UploadState state, bool port_lost) {
  pending_ = Pending::kNone;
  Release();
  UploadEnd end;
  end.state = state;
  end.port_lost = port_lost;
  end.boot_loader_waiting = state != UploadState::kCompleted && state != UploadState::kStartNotWritten;
  // Last: the callback may show a box with its own event loop.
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
