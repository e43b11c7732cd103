#pragma once
// What the pages show and edit: the 437-byte settings image and the info block, either a
// connected controller's (held by the proxy; each write goes to the controller at once,
// as a block write) or a configuration file's (each write changes the document in memory
// and marks it modified until it is saved).
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

#include "config/configuration_file.h"
#include "protocol/frame.h"
#include "protocol/settings_image.h"

class COrvaneProc;

class CMainDoc : public QObject {
  Q_OBJECT
 public:
  explicit CMainDoc(COrvaneProc& proxy, QObject* parent = nullptr);

  COrvaneProc& Proxy() const { return proxy_; }

  // A configuration file is open: the pages edit it, not the controller.
  bool IsFile() const { return file_open_; }
  // A controller has answered and its settings are shown.
  bool IsConnected() const;
  // There are settings to show and edit: a connected controller's or a file's.
  bool HasSettings() const { return file_open_ || IsConnected(); }
  // The controller is reached over the network (its writes may change the address the
  // link talks to).
  bool IsOverNetwork() const;

  protocol::ControllerMemory& Memory();
  const protocol::ControllerMemory& Memory() const;
  std::uint8_t* Image() { return Memory().image; }
  std::uint8_t* Info() { return Memory().info; }

  // A page's write of `count` image bytes from `offset`, addressed through the block whose
  // first byte is at `block_offset`. To the controller only while it is connected (a link
  // still searching must not be handed settings meant for a controller it has not found);
  // `before_send` sees the request first. Returns what the proxy returns, 0 when nothing
  // was sent; 1 when the file took it.
  using SendObserver = std::function<void(const protocol::Request&)>;
  int WriteImageRun(int offset, int block_offset, std::size_t count, int wait_ms = protocol::kDefaultWait,
                    const SendObserver& before_send = {});
  // A block write the page has built itself (the projector's). To the controller whatever
  // the connection (no link sends nothing); to the file as an edit of its bytes.
  int WriteBlock(std::uint16_t address, int offset, const std::uint8_t* data, std::size_t count);
  // Tries a command on the projector: only a controller can.
  int RunCommand(std::uint8_t selector);

  // ---- The file ----------------------------------------------------------------------
  // Reads a configuration file and makes it what the pages show; nothing changes when it
  // can't be read.
  config::FileResult OpenFile(const QString& path);
  void OpenConfiguration(const config::Configuration& configuration, const QString& path);
  // Saves to `path` (the file's own when empty) through the atomic writer; the document
  // then belongs to that path and is no longer modified.
  config::FileResult Save(const QString& path = {});
  // Back to the controller: what the pages show is the proxy's again.
  void CloseFile();

  const QString& FilePath() const { return path_; }
  bool IsModified() const { return modified_; }
  // A partial profile names only some settings; the rest are not set.
  bool IsPartial() const { return file_open_ && partial_; }
  // Whether the setting is given: always, but for a setting a partial profile does not name.
  bool IsSet(const config::Setting& setting) const;
  bool IsSet(std::string_view setting_name) const;
  // The user gave a value to a setting a partial profile left unnamed: it is named from
  // now on, even when the value equals what the image held (a 0 typed into an empty field).
  void NameSetting(std::string_view setting_name);
  // The file as it would be saved now: a partial profile keeps to its own names plus
  // those edited.
  config::Configuration ToConfiguration() const;
  // The image the file gives, for writing it to a controller.
  config::Image FileImage() const;

 signals:
  // A file was opened or closed, saved under a name, or became modified or unmodified.
  void FileStateChanged();

 private:
  void TakeFileEdit(int offset, std::size_t count);
  void SetModified(bool modified);

  COrvaneProc& proxy_;
  bool file_open_ = false;
  bool partial_ = false;
  bool modified_ = false;
  QString path_;
  std::string firmware_;  // the file's own notes, kept when it is saved
  std::string mac_;
  protocol::ControllerMemory file_memory_{};
  // The file's image as last taken, so a write tells which settings it changed.
  config::Image taken_{};
  std::set<const config::Setting*> named_;
};
