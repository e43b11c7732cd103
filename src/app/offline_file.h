#pragma once
// A configuration file edited in the window with no controller: open, save, save as, and
// the question asked before unsaved changes would be set aside.
#include <QString>
#include <functional>

class CMainDoc;
class QWidget;

class OfflineFile {
 public:
  struct Hooks {
    // A note for the status line, as words of the language: shown again in the new language
    // when the language changes.
    std::function<void(std::function<QString()>)> status;
    std::function<void()> shown;                 // the document now holds another file
  };

  OfflineFile(QWidget* parent, CMainDoc& document, Hooks hooks);

  // Asks for a file, after the unsaved-changes question, and opens it.
  bool Open();
  // Opens `path`; a file that can't be used is told and changes nothing.
  bool OpenPath(const QString& path);
  // Saves to the file's own name (atomically); false when nothing was written.
  bool Save();
  // Asks a name, then saves to it; the document then belongs to that name.
  bool SaveAs();
  // Before unsaved changes would be set aside (another file, a connection, closing): the
  // user saves them (Yes), discards them (No) or stays (Cancel). True when the caller may
  // go on; always without unsaved changes.
  bool MaySetAside();

  // "ORVANE CONTROLLER – room.json", with "*" after it while the file has unsaved changes.
  static QString Title(const CMainDoc& document);

 private:
  bool SaveTo(const QString& path);

  QWidget* parent_;
  CMainDoc& document_;
  Hooks hooks_;
};
