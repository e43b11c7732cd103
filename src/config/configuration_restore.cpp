/*
 * Writes the chosen settings and loose bytes to the controller one block at a time, then judges
 * each by what a fresh read returns. Start plans the writes and sends the first; from there each
 * answer or expired deadline moves next_ on through WriteDone, until ReadBack asks for the image
 * and Finish completes the report. phase_ decides which codes count, so a reply that doesn't fit
 * the current step is ignored. target_ stays fixed meanwhile, as both the source of the writes and
 * the yardstick for the comparison.
 */
#include "config/configuration_restore.h"

#include <algorithm>
#include <cstring>

#include "config/configuration_file.h"
#include "config/setting_values.h"

namespace config {

ConfigurationRestore::ConfigurationRestore(protocol::FrameSender& sender, protocol::ControllerMemory& memory)
    : sender_(sender), memory_(memory) {
  deadline_.setSingleShot(true);
  // An unanswered write is only noted and the next one goes out; an unanswered read ends the
  // restore with nothing verified.
  QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] {
    if (phase_ == Phase::kWriting) {
      WriteDone(false);
    } else if (phase_ == Phase::kReading) {
      Finish(false);
    }
  });
}

ConfigurationRestore::~ConfigurationRestore() = default;

bool ConfigurationRestore::Start(const Image& file, std::vector<const Setting*> chosen, Finished finished,
                                 Progress progress, std::vector<int> other_bytes) {
  if (IsRunning() || (chosen.empty() && other_bytes.empty())) return false;
  chosen_ = std::move(chosen);
  other_bytes_ = std::move(other_bytes);
  finished_ = std::move(finished);
  progress_ = std::move(progress);
  report_ = {};
  report_.writes = PlanWrites(chosen_, other_bytes_);
  report_.other_bytes = static_cast<int>(other_bytes_.size());
  // Merged over the present memory, not taken whole from `file`, so bytes nobody chose keep their
  // current values in the blocks sent.
  target_ = MergeChosen(ImageOf(memory_), file, chosen_);
  // The offsets index both images unchecked, so each must lie inside the image.
  for (const int offset : other_bytes_) target_[static_cast<std::size_t>(offset)] = file[static_cast<std::size_t>(offset)];
  // As a page does: the image takes the new values at once; the read-back corrects it.
  std::memcpy(memory_.image, target_.data(), target_.size());
  next_ = 0;
  stop_requested_ = false;
  // Set before SendNext: if the link refuses every request, Finish runs inside this call and has
  // to leave the phase idle.
  phase_ = Phase::kWriting;
  SendNext();
  return true;
}


void ConfigurationRestore::SendNext() {
  if (stop_requested_) {
    report_.stopped = true;
    // next_ is the first write not yet tried. With five writes and a stop during the second, it is
    // 2 here and the last three are skipped.
    report_.skipped.assign(report_.writes.begin() + static_cast<std::ptrdiff_t>(next_), report_.writes.end());
    ReadBack();
    return;
  }
  while (next_ < report_.writes.size()) {
    const BlockWrite& w = report_.writes[next_];
    const auto count = static_cast<std::size_t>(w.count);
    // One write is in flight at a time: an accepted one leaves the loop to wait for its answer, a
    // refused one is noted and the next is tried.
    if (protocol::SendBlockWrite(&sender_, w.address, target_.data() + w.offset, count) == 1) {
      deadline_.start(std::chrono::milliseconds(protocol::DefaultBlockWriteWait(count)) + slack_);
      return;
    }
    report_.not_sent.push_back(w);
    ++next_;
    // The extra one in the total is the read-back: three writes make four steps, and the fourth is
    // reported by Finish.
    if (progress_) progress_(static_cast<int>(next_), static_cast<int>(report_.writes.size()) + 1);
  }
  ReadBack();
}

void ConfigurationRestore::WriteDone(bool acknowledged) {
  deadline_.stop();
  // next_ still names the write being answered, so this has to come before the increment.
  if (!acknowledged) report_.unacknowledged.push_back(report_.writes[next_]);
  ++next_;
  if (progress_) progress_(static_cast<int>(next_), static_cast<int>(report_.writes.size()) + 1);
  SendNext();
}

void ConfigurationRestore::ReadBack() {
  phase_ = Phase::kReading;
  if (protocol::SendReadAll(&sender_) != 1) {
    Finish(false);
    return;
  }
  deadline_.start(std::chrono::milliseconds(protocol::kRequestWaitMs) + slack_);
}

void ConfigurationRestore::OnReply(int code) {
  if (phase_ == Phase::kWriting && code == protocol::kCodeBlockWrite) {
    WriteDone(true);
  } else if (phase_ == Phase::kReading && code == protocol::kCodeImage) {
    Finish(true);
  }
}

void ConfigurationRestore::OnTimeout(int code) {
  if (phase_ == Phase::kWriting && code == protocol::kCodeBlockWrite) WriteDone(false);
}

void ConfigurationRestore::Stop() {
  if (phase_ != Phase::kWriting) return;
  stop_requested_ = true;
}

void ConfigurationRestore::Cancel() {
  deadline_.stop();
  phase_ = Phase::kIdle;
  finished_ = {};
  progress_ = {};
}

// A write carries more than the settings it names: the bytes between them and the other
// bits of a bit field, as the proven image holds them. Each of those is checked too, so a
// write that changed what nobody asked for is never reported as verified.
void ConfigurationRestore::CheckCarriedBytes(const Image& now) {
  // Marks bytes whose outcome Finish has already recorded. A verified setting's bytes stay
  // unmarked, because other bits sharing them may still have changed.
  std::vector<bool> told(target_.size(), false);
  for (const int offset : other_bytes_) told[static_cast<std::size_t>(offset)] = true;
  for (const Setting* s : report_.not_verified)
    for (int i = 0; i < s->size; ++i) told[static_cast<std::size_t>(s->offset + i)] = true;
  for (const BlockWrite& w : report_.writes)
    for (int offset = w.offset; offset < w.offset + w.count; ++offset) {
      const auto i = static_cast<std::size_t>(offset);
      if (!told[i] && now[i] != target_[i]) report_.other_not_verified.push_back(offset);
    }
  std::sort(report_.other_not_verified.begin(), report_.other_not_verified.end());
}

void ConfigurationRestore::Finish(bool read_back) {
  deadline_.stop();
  report_.read_back = read_back;
  const Image now = ImageOf(memory_);
  for (const Setting* s : chosen_) {
    // Without a read-back nothing is known of the controller, so nothing counts as restored.
    if (read_back && SameValue(*s, now, target_)) {
      report_.verified.push_back(s);
    } else {
      report_.not_verified.push_back(s);
    }
  }
  for (const int offset : other_bytes_)
    if (!read_back || now[static_cast<std::size_t>(offset)] != target_[static_cast<std::size_t>(offset)])
      report_.other_not_verified.push_back(offset);
  // Relies on not_verified being filled by the loop above.
  if (read_back) CheckCarriedBytes(now);
  phase_ = Phase::kIdle;
  if (progress_) progress_(static_cast<int>(report_.writes.size()) + 1, static_cast<int>(report_.writes.size()) + 1);
  // Callbacks and report move to locals because `finished` may destroy this object; the phase is
  // already idle, so it may also start another restore.
  Finished finished = std::move(finished_);
  const RestoreReport report = std::move(report_);
  finished_ = {};
  progress_ = {};
  if (finished) finished(report);  // last: the restore may be gone after this
}

}  // namespace config
