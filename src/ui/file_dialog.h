#pragma once
// Open and save file dialogs taking the filter in the "desc|pattern|desc2|pattern2|" form,
// a default extension, an initial folder and, for saving, a question before replacing a
// file. Tests install a handler that picks the file instead of the modal dialog.
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// "desc|*.a;*.b|desc2|*.c|" -> "desc (*.a *.b);;desc2 (*.c)". An empty description ends the
// list; "*.*" becomes "*" (every file, as on Windows, not only names with a dot).
QString ConvertFilter(const QString& filter);

// The path with the default extension (".bin" or "bin") added when its file name has none.
QString ApplyDefaultExtension(const QString& path, const QString& extension);

struct FileDialogRequest {
  bool save = false;
  QString title;
  QString filter;             // already converted to Qt's form
  QString initial_folder;
  QString initial_name;
};

// Returns the chosen path, empty when cancelled.
using FileDialogHandler = std::function<QString(const FileDialogRequest&)>;
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

struct FileDialogOptions {
  QString title;
  QString filter;             // "desc|pattern|" form
  QString default_extension;  // ".bin", "bin" or empty
  QString initial_folder;
  QString initial_name;
};

// Empty when the user cancels.
QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options);
// Adds the default extension; asks (ui::MessageBox, yes/no) before replacing an existing
// file and offers the dialog again when the answer is no.
QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options);

}  // namespace ui
