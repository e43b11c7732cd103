/*
 * Gives its callers one document over two sources: the controller behind the proxy, or a
 * configuration file held in file_memory_. file_open_ decides which of them is read and written.
 * For a file, callers change Memory() first and then report the write; TakeFileEdit compares the
 * bytes with taken_, the state last accounted for, to find what changed. named_ holds the settings
 * a partial profile contains, and saving writes only those. FileStateChanged tells listeners when
 * the file's state changes.
 */
#include "document/CMainDoc.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

#include "config/setting_values.h"
#include "proxy/COrvaneProc.h"

CMainDoc::CMainDoc(COrvaneProc& proxy, QObject* parent) : QObject(parent), proxy_(proxy) {}

// An open file hides the controller: this says no even while the proxy is still connected.
bool CMainDoc::IsConnected() const { return !file_open_ && proxy_.IsConnected(); }

bool CMainDoc::IsOverNetwork() const { return !file_open_ && proxy_.OverNetwork(); }

// Don't keep this reference across opening or closing a file, since it would go on pointing at the
// other source.
protocol::ControllerMemory& CMainDoc::Memory() { return file_open_ ? file_memory_ : proxy_.Memory(); }

const protocol::ControllerMemory& CMainDoc::Memory() const {
  return file_open_ ? file_memory_ : proxy_.Memory();
}

int CMainDoc::WriteImageRun(int offset, int block_offset, std::size_t count, int wait_ms,
                            const SendObserver& before_send) {
  if (file_open_) {
    // Nothing is sent: the new bytes are already in file_memory_ and only need to be accounted
    // for.
    TakeFileEdit(offset, count);
    return 1;
  }
  if (!proxy_.IsConnected()) return 0;
  const std::optional<protocol::Request> request =
      protocol::BuildImageRange(proxy_.Memory(), offset, block_offset, count, wait_ms);
  if (!request) return 0;
  // The observer sees the request only once it has been built, and just before it goes out.
  if (before_send) before_send(*request);
  return protocol::SendRequest(&proxy_, *request);
}

int CMainDoc::WriteBlock(std::uint16_t address, int offset, const std::uint8_t* data, std::size_t count) {
  if (file_open_) {
    // A file uses offset and ignores address and data; a controller does the reverse. The caller
    // must therefore have put the bytes into Memory() already.
    TakeFileEdit(offset, count);
    return 1;
  }
  return protocol::SendBlockWrite(&proxy_, address, data, count);
}

int CMainDoc::RunCommand(std::uint8_t selector) {
  if (file_open_) return 0;
  return protocol::SendRunCommand(&proxy_, selector);
}

// ---- The file ---------------------------------------------------------------------------

config::FileResult CMainDoc::OpenFile(const QString& path) {
  config::Configuration configuration;
  config::FileResult read = config::ReadConfigurationFile(path, &configuration);
  // A file that can't be read leaves the document as it was.
  if (read.ok()) OpenConfiguration(configuration, path);
  return read;
}

void CMainDoc::OpenConfiguration(const config::Configuration& configuration, const QString& path) {
  file_open_ = true;
  partial_ = configuration.IsPartial();
  modified_ = false;
  path_ = path;
  firmware_ = configuration.firmware;
  mac_ = configuration.mac;
  // A partial profile starts from nothing: what it does not name is not set.
  taken_ = configuration.ApplyTo(config::Image{});
  file_memory_ = {};
  // Both copies start out equal, so the first edit is measured against the values as loaded.
  std::memcpy(file_memory_.image, taken_.data(), taken_.size());
  named_.clear();
  for (const config::NamedValue& named : configuration.settings) named_.insert(named.setting);
  emit FileStateChanged();
}

config::FileResult CMainDoc::Save(const QString& path) {
  const QString target = path.isEmpty() ? path_ : path;
  const config::FileResult written = config::WriteConfigurationFile(target, ToConfiguration());
  // After a failed write the old path and the modified mark stay, so the changes still count as
  // unsaved.
  if (!written.ok()) return written;
  path_ = target;
  modified_ = false;
  emit FileStateChanged();
  return written;
}

void CMainDoc::CloseFile() {
  if (!file_open_) return;
  file_open_ = false;
  partial_ = false;
  modified_ = false;
  path_.clear();
  named_.clear();
  file_memory_ = {};
  // Sent last, so that a listener called directly finds the file already closed.
  emit FileStateChanged();
}

bool CMainDoc::IsSet(const config::Setting& setting) const {
  return !IsPartial() || named_.count(&setting) != 0;
}

bool CMainDoc::IsSet(std::string_view setting_name) const {
  const config::Setting* setting = config::FindSetting(setting_name);
  // An unknown name counts as set.
  return setting == nullptr || IsSet(*setting);
}

void CMainDoc::NameSetting(std::string_view setting_name) {
  const config::Setting* setting = config::FindSetting(setting_name);
  if (!IsPartial() || setting == nullptr || named_.count(setting) != 0) return;
  // Names a setting without changing its value. TakeFileEdit can't do this, because it only
  // notices values that differ.
  named_.insert(setting);
  SetModified(true);
}

config::Image CMainDoc::FileImage() const {
  config::Image image;
  std::memcpy(image.data(), file_memory_.image, image.size());
  return image;
}

config::Configuration CMainDoc::ToConfiguration() const {
  config::Configuration c;
  c.saved = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
  c.firmware = firmware_;
  const config::Image image = FileImage();
  if (partial_) {
    c.mac = mac_;
  } else {
    c.image = image;
    // A whole file takes the address from the image, so an edited one is written; a partial
    // profile keeps the one it was opened with.
    c.mac = config::MacText(image);
  }
  for (const config::Setting& s : config::AllSettings())
    if (!partial_ || named_.count(&s) != 0) c.settings.push_back({&s, config::ValueText(s, image)});
  return c;
}

// Every setting whose bytes the write touched and whose value it changed is now the
// file's own; a partial profile names it from then on.
void CMainDoc::TakeFileEdit(int offset, std::size_t count) {
  const config::Image now = FileImage();
  const int end = offset + static_cast<int>(count);
  bool changed = false;
  for (const config::Setting& s : config::AllSettings()) {
    // Skips settings that only touch the written range: one at 10 with two bytes ends before a
    // write at 12.
    if (s.offset >= end || s.offset + s.size <= offset) continue;
    // Settings that share a byte all overlap the write; only those whose own bits changed get past
    // this.
    if (config::SameValue(s, now, taken_)) continue;
    named_.insert(&s);
    changed = true;
  }
  // Bytes no setting shows count too: a full file keeps them.
  if (!changed) changed = !std::equal(now.begin() + offset, now.begin() + end, taken_.begin() + offset);
  // Only the written range is taken over, so a change elsewhere still shows up when its own write
  // is reported.
  std::copy(now.begin() + offset, now.begin() + end, taken_.begin() + offset);
  if (changed) SetModified(true);
}

void CMainDoc::SetModified(bool modified) {
  // Listeners hear only of a switch, so a run of edits to a saved file emits one signal.
  if (modified_ == modified) return;
  modified_ = modified;
  emit FileStateChanged();
}
