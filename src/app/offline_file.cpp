/*
 * Runs the open and save dialogs around the document, which itself reads and writes the file and
 * knows whether it has changed. Both save paths end in SaveTo, and an open through the dialog ends
 * in OpenPath. Failures are told in a box, successes through the hooks, which must both be set
 * because they are called unchecked.
 */
#include "app/offline_file.h"

#include <QFile>
#include <QFileInfo>

#include "app/CMainFrm.h"
#include "document/CMainDoc.h"
#include "pages/page_language.h"
#include "platform/language_texts.h"
#include "app/configuration_folder.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/notifications.h"

namespace {

using pages::LanguageText;


ui::FileDialogOptions DialogOptions(const QString& initial_name = {}) {
  ui::FileDialogOptions options;
  options.filter = LanguageText("IDS_FILTER_CONFIGFILE");
  options.default_extension = QStringLiteral(".json");
  options.initial_folder = app::RememberedConfigurationFolder();
  options.initial_name = initial_name;
  return options;
}


}  // namespace

OfflineFile::OfflineFile(QWidget* parent, CMainDoc& document, Hooks hooks)
    : parent_(parent), document_(document), hooks_(std::move(hooks)) {}

bool OfflineFile::Open() {
  // The question comes before the file dialog, so answering Yes has already saved the old file
  // even if the dialog is then cancelled.
  if (!MaySetAside()) return false;
  const QString path = ui::GetOpenFileName(parent_, DialogOptions());
  if (path.isEmpty()) return false;
  app::RememberConfigurationFolder(path);
  return OpenPath(path);
}

// Does not ask about unsaved changes itself; a caller that may have some must call MaySetAside
// first, as Open does.
bool OfflineFile::OpenPath(const QString& path) {
  const config::FileResult read = document_.OpenFile(path);
  if (!read.ok()) {
    ui::MessageBoxWithCaptionLine(parent_, pages::FormattedLanguageText("IDS_MSG_CONFIG_READ_ERROR", {read.message}),
                                  ui::MB_OK | ui::MB_ICONERROR);
    return false;
  }
  hooks_.shown();
  // The name is captured by value because the status line may run this again after the call has
  // returned, to build the text in another language.
  hooks_.status([name = QFileInfo(path).fileName().toStdString()] { return pages::FormattedLanguageText("IDS_MSG_FILE_OPENED", {name}); });
  return true;
}

bool OfflineFile::Save() {
  if (!document_.IsFile()) return false;
  // A document without a path has nowhere to go yet, so Save asks for a name.
  return document_.FilePath().isEmpty() ? SaveAs() : SaveTo(document_.FilePath());
}

bool OfflineFile::SaveAs() {
  if (!document_.IsFile()) return false;
  const QString path = ui::GetSaveFileName(parent_, DialogOptions(QFileInfo(document_.FilePath()).fileName()));
  if (path.isEmpty()) return false;
  app::RememberConfigurationFolder(path);
  return SaveTo(path);
}

bool OfflineFile::SaveTo(const QString& path) {
  const config::FileResult written = document_.Save(path);
  if (!written.ok()) {
    ui::MessageBoxWithCaptionLine(parent_, pages::FormattedLanguageText("IDS_MSG_CONFIG_SAVE_ERROR", {written.message}),
                                  ui::MB_OK | ui::MB_ICONERROR);
    return false;
  }
  hooks_.status([saved = path.toStdString()] { return pages::FormattedLanguageText("IDS_MSG_CONFIG_SAVED", {saved}); });
  return true;
}

bool OfflineFile::MaySetAside() {
  if (!document_.IsFile() || !document_.IsModified()) return true;
  const QString name = QFileInfo(document_.FilePath()).fileName();
  switch (ui::MessageBoxWithCaptionLine(parent_, pages::FormattedLanguageText("IDS_MSG_FILE_UNSAVED", {name.toStdString()}),
                                        ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION)) {
    case ui::IDYES:
      // Yes lets the caller go on only if the save succeeded; a failed write or a cancelled name
      // dialog keeps the changes and stops the caller.
      return Save();
    case ui::IDNO:
      return true;
    default:
      return false;
  }
}

QString OfflineFile::Title(const CMainDoc& document) {
  QString title = QString::fromUtf8(CMainFrm::kTitle);
  if (!document.IsFile()) return title;
  title += QStringLiteral(" \u2013 ") + QFileInfo(document.FilePath()).fileName();
  if (document.IsModified()) title += u'*';
  return title;
}
