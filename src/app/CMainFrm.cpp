/*
 * Wraps the main form in a top-level window, keeps the title in step with the document, and pulls
 * the window to the edges of the work area as it is moved. The constructor takes the fixed size
 * from the form once. After that the move and close events carry the logic, and whether the window
 * may close is the form's answer.
 */
#include "app/CMainFrm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "app/CMainForm.h"
#include "app/offline_file.h"
#include "app/window_snap.h"
#include "document/CMainDoc.h"

CMainFrm::CMainFrm(std::filesystem::path module_folder, CMainDoc& document, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form_(new CMainForm(std::move(module_folder), document, this)) {
  setWindowTitle(OfflineFile::Title(document));
  connect(&document, &CMainDoc::FileStateChanged, this, [this, &document] { setWindowTitle(OfflineFile::Title(document)); });
  form_->move(0, 0);
  setFixedSize(form_->size());
}

void CMainFrm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Wayland does not let a client place its windows.
  if (snapping_ || !isVisible() || QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  const QScreen* current = screen();
  if (current == nullptr) return;
  const QRect available = current->availableGeometry();
  // The far edges are left plus width because QRect::right() is one less: left 0 and width 1920
  // give 1920 here, not 1919.
  const app::WorkArea area{available.left(), available.top(), available.left() + available.width(),
                           available.top() + available.height()};
  const QRect frame = frameGeometry();
  const app::WindowPos snapped = app::SnapToWorkArea({frame.x(), frame.y()}, frame.width(), frame.height(), area);
  if (snapped == app::WindowPos{frame.x(), frame.y()}) return;
  // move() can bring moveEvent back before it returns; the flag makes that nested call leave
  // early.
  snapping_ = true;
  move(snapped.x, snapped.y);
  snapping_ = false;
}

void CMainFrm::closeEvent(QCloseEvent* event) {
  if (form_->MayClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}
