/*
 * Runs the open and save dialogs through one path: MakeRequest converts the caller's options, and
 * Ask passes the request to the installed handler or to a QFileDialog. The default extension is
 * added to whatever comes back. Saving repeats this until the user cancels, picks a path that does
 * not exist yet, or agrees to replace the file.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "ui/message_box.h"
#include "ui/notifications.h"

namespace ui {
namespace {

// The one handler shared by all calls; while it is empty, Ask shows the real dialog.
FileDialogHandler& InstalledFileDialogHandler() {
  static FileDialogHandler handler;
  return handler;
}

// Qt separates patterns with spaces: "*.a; *.b;" becomes "*.a *.b". Blank pieces are dropped, so
// the result can be empty.
QString ConvertPatterns(const QString& patterns) {
  QStringList out;
  for (QString pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
    pattern = pattern.trimmed();
    if (pattern.isEmpty()) continue;
    out << (pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
  }
  return out.join(u' ');
}

QString Ask(QWidget* parent, const FileDialogRequest& request) {
  if (InstalledFileDialogHandler()) return InstalledFileDialogHandler()(request);
  QFileDialog dialog(parent, request.title, request.initial_folder, request.filter);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The replace question is ours, after the default extension has been added.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!request.initial_name.isEmpty()) dialog.selectFile(request.initial_name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

FileDialogRequest MakeRequest(bool save, const FileDialogOptions& options) {
  return FileDialogRequest{save, options.title, ConvertFilter(options.filter), options.initial_folder,
                           options.initial_name};
}

}  // namespace

QString ConvertFilter(const QString& filter) {
  const QStringList pieces = filter.split(u'|');
  QStringList entries;
  // Takes description and pattern in pairs. "desc|*.a|" splits into three pieces, and the empty
  // last one has no partner, so the loop ends before it; so does a description without a pattern
  // piece.
  for (int i = 0; i + 1 < pieces.size(); i += 2) {
    const QString description = pieces[i].trimmed();
    if (description.isEmpty()) break;
    const QString patterns = ConvertPatterns(pieces[i + 1]);
    // Only an empty description ends the list; an entry without patterns is just skipped.
    if (patterns.isEmpty()) continue;
    // Qt reads the patterns from the last parentheses: a description that ends with them
    // already is taken as it stands, any other gets them added.
    const QString in_parentheses = QStringLiteral("(%1)").arg(patterns);
    entries << (description.endsWith(in_parentheses) ? description
                                                     : QStringLiteral("%1 %2").arg(description, in_parentheses));
  }
  return entries.join(QStringLiteral(";;"));
}

QString ApplyDefaultExtension(const QString& path, const QString& extension) {
  QString ext = extension.trimmed();
  if (ext.startsWith(u'.')) ext.remove(0, 1);
  if (path.isEmpty() || ext.isEmpty()) return path;
  // Looks at the file name alone, so a dot in a folder does not count: "/a.b/c" with "bin" becomes
  // "/a.b/c.bin". Any dot in the name counts as an extension, so "v1.2" stays as it is.
  const QString name = QFileInfo(path).fileName();
  if (name.isEmpty() || name.contains(u'.')) return path;
  return path + u'.' + ext;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  FileDialogHandler previous = std::move(InstalledFileDialogHandler());
  InstalledFileDialogHandler() = std::move(handler);
  return previous;
}

QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options) {
  const QString path = Ask(parent, MakeRequest(false, options));
  return path.isEmpty() ? path : ApplyDefaultExtension(path, options.default_extension);
}

QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options) {
  FileDialogRequest request = MakeRequest(true, options);
  for (;;) {
    // The extension comes before the existence check, so that the question is about the file the
    // caller will get: "fw" may be free while "fw.bin" exists. A cancelled dialog's empty path
    // passes through unchanged.
    const QString path = ApplyDefaultExtension(Ask(parent, request), options.default_extension);
    if (path.isEmpty() || !QFileInfo::exists(path)) return path;
    const QString question =
        QStringLiteral("%1\n파일이 이미 있습니다. 바꾸시겠습니까?").arg(QFileInfo(path).fileName());
    if (MessageBox(parent, question, options.title, MB_YESNO | MB_ICONWARNING) == IDYES) return path;
    // After a no, the next round starts at the refused file, so the user can edit its name.
    request.initial_folder = QFileInfo(path).absolutePath();
    request.initial_name = QFileInfo(path).fileName();
  }
}

}  // namespace ui
