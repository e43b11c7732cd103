/*
 * Runs the boot loader dialogue as a state machine: Start sends the command, then each byte given
 * to OnByte makes CAtmegaFw pick the record to write. The file object holds the position and the
 * resend count, while state, watchdog count and progress are kept here. Once the state has left
 * kRunning nothing leads back to it, so the first reason for an end stands.
 */
#include "firmware/firmware_upload.h"

#include <thread>

namespace firmware {

FirmwareUpload::FirmwareUpload(CAtmegaFw& file, ByteWriter write) : file_(file), write_(std::move(write)) {
  progress_.total = file_.Size();
}

UploadState FirmwareUpload::Start() {
  if (state_ != UploadState::kIdle) return state_;
  watchdog_ = 0;
  // An empty writer counts as zero bytes taken, so the upload never gets to kRunning and OnByte
  // can call write_ without a check.
  const std::uint32_t written = write_ ? write_(kStartCommand, sizeof kStartCommand) : 0;
  progress_.line_bytes += written;
  return state_ = written == sizeof kStartCommand ? UploadState::kRunning : UploadState::kStartNotWritten;
}

UploadState FirmwareUpload::OnByte(std::uint8_t byte) {
  if (state_ != UploadState::kRunning) return state_;
  watchdog_ = 0;
  // With records of 130 and 66 bytes, the first byte gives offset 0, an acknowledgement 130, and
  // the next one 196, which equals Size() and completes the upload.
  const std::int64_t next = file_.NextRecord(byte != kAcknowledge);
  if (next == CAtmegaFw::kTooManyResends) return Finish(UploadState::kTooManyResends);
  if (next >= static_cast<std::int64_t>(file_.Size())) {
    progress_.bytes_sent = progress_.total;
    return Finish(UploadState::kCompleted);
  }
  const std::span<const std::uint8_t> record = file_.Record();
  // The byte that asks for the first record refuses nothing, so it is not counted as a resend.
  if (byte != kAcknowledge && progress_.records_written > 0) ++progress_.resends;
  if (record_pause_.count() > 0) std::this_thread::sleep_for(record_pause_);
  const auto size = static_cast<std::uint32_t>(record.size());
  const std::uint32_t written = write_(record.data(), size);
  progress_.line_bytes += written;
  // A short write still counts in line_bytes, but the fields below stay at the last record that
  // went out whole.
  if (written != size) return Finish(UploadState::kWriteFailed);
  ++progress_.records_written;
  progress_.record_offset = static_cast<std::uint32_t>(next);
  // Set from the offset, not added up, so a resend does not count its bytes twice.
  progress_.bytes_sent = static_cast<std::uint32_t>(next) + size;
  return state_;
}

UploadState FirmwareUpload::OnWatchdogTick() {
  if (state_ != UploadState::kRunning) return state_;
  if (++watchdog_ > kWatchdogLimit) return Finish(UploadState::kSilent);
  return state_;
}

void FirmwareUpload::Stop(UploadState reason) {
  if (state_ == UploadState::kRunning) Finish(reason);
}

bool FirmwareUpload::Failed() const {
  return state_ != UploadState::kIdle && state_ != UploadState::kRunning && state_ != UploadState::kCompleted;
}

UploadState FirmwareUpload::Finish(UploadState state) { return state_ = state; }

std::string_view UploadStateName(UploadState state) {
  switch (state) {
    case UploadState::kIdle: return "idle";
    case UploadState::kRunning: return "running";
    case UploadState::kCompleted: return "completed";
    case UploadState::kStartNotWritten: return "start command not written";
    case UploadState::kTooManyResends: return "a record was refused five times";
    case UploadState::kSilent: return "the boot loader stopped answering";
    case UploadState::kWriteFailed: return "a record could not be written";
    case UploadState::kStopped: return "stopped";
  }
  return "unknown";
}

}  // namespace firmware
