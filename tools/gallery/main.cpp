// orvane-gallery FOLDER [ID...]: builds each dialog template on its own, at its real size,
// and writes it as FOLDER/dialog_<id>.png, for reviewing the layouts. Runs on the offscreen
// platform unless another is chosen.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <vector>

#include "pages/CProgTextCtrl.h"
#include "ui/control_template.h"
#include "ui/template_dialog.h"

namespace {

constexpr int kAllDialogs[] = {128, 1801, 1802, 1803, 1804, 1805, 1811, 1812};

// The progress control shows its percentage text, as during an upload.
QWidget* MakeProgress(const ui::ControlTemplate& control, QWidget* parent) {
  if (control.kind != ui::ControlKind::kProgressText) return nullptr;
  auto* progress = new CProgTextCtrl(parent);
  progress->SetWindowText(QStringLiteral("%d"));
  progress->SetPos(50);
  return progress;
}

// Marks the placeholders that the program fills at run time (the main form's tab area).
void OutlinePlaceholders(const ui::TemplateDialog& dialog, QPixmap& image) {
  QPainter painter(&image);
  painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
  for (const ui::ControlTemplate& control : dialog.Template().controls) {
    if (control.kind != ui::ControlKind::kTabArea) continue;
    painter.drawRect(dialog.DialogRectToPixels(control.x, control.y, control.cx, control.cy).adjusted(0, 0, -1, -1));
  }
}

bool WriteDialog(int id, const QDir& folder) {
  const ui::DialogTemplate* dialog_template = ui::FindDialogTemplate(id);
  if (dialog_template == nullptr) {
    std::fprintf(stderr, "no dialog template %d\n", id);
    return false;
  }
  ui::TemplateDialog dialog(*dialog_template, nullptr, MakeProgress);
  dialog.setWindowTitle(QString::number(id));
  dialog.show();
  QApplication::processEvents();
  QPixmap image = dialog.grab();
  OutlinePlaceholders(dialog, image);
  const QString path = folder.filePath(QStringLiteral("dialog_%1.png").arg(id));
  if (!image.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: orvane-gallery FOLDER [DIALOG_ID...]\n");
    return 2;
  }
  const QDir folder(args[0]);
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
    return 1;
  }
  std::vector<int> ids;
  for (const QString& arg : args.mid(1)) ids.push_back(arg.toInt());
  if (ids.empty()) ids.assign(std::begin(kAllDialogs), std::end(kAllDialogs));
  bool ok = true;
  for (const int id : ids) ok = WriteDialog(id, folder) && ok;
  return ok ? 0 : 1;
}
