/*
 * Selects the visible tabs of the main window one after another, grabs the whole window each time
 * and stores the picture as a PNG. TabSnapshots drives this from the event loop: a connection and
 * a single-shot timer compete, done_ lets just the first of them act, and the outcome becomes the
 * exit code of the application. SaveTabPictures needs no more than the window and a folder, and
 * once it has switched tabs it selects the former one again on success and on failure.
 */
#include "app/tab_snapshots.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "app/CMainForm.h"
#include "app/CMainFrm.h"
#include "platform/atomic_file.h"
#include "pages/projector/CTabPagePROJ.h"

namespace app {
namespace {

// Indexed by tab position, so the order here must match the order of the tabs. A tab beyond the
// list is named by its number: position 5 gives tab5.png.
constexpr const char* kTabFileNames[] = {"tab0-basic", "tab1-projector", "tab2-network", "tab3-ext485",
                                         "tab4-update"};

// The window's picture as a PNG file, written whole or not at all; empty when written,
// else why not.
QString SavePicture(CMainFrm& frame, const QString& path) {
  QByteArray png;
  QBuffer buffer(&png);
  // Encoded in memory first, so a picture that cannot be made leaves the file at `path` untouched.
  if (!buffer.open(QIODevice::WriteOnly) || !frame.grab().save(&buffer, "PNG"))
    return QStringLiteral("%1: the picture could not be made").arg(path);
  const std::error_code error = platform::WriteFileAtomically(
      QFile::encodeName(path).toStdString(), std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  if (error) return QString::fromStdString(platform::NotWrittenText(path.toStdString(), error));
  return {};
}

}  // namespace

QStringList SaveTabPictures(CMainFrm& frame, const QString& folder, QString* error) {
  QDir dir(folder);
  if (!dir.mkpath(QStringLiteral("."))) {
    if (error) *error = QStringLiteral("cannot create the folder %1").arg(folder);
    return {};
  }
  QTabWidget* tabs = frame.Form()->Tabs();
  const int shown = tabs->currentIndex();
  QStringList written;
  for (int tab = 0; tab < tabs->count(); ++tab) {
    // Hidden tabs keep their number: with tab 2 hidden, the files go from tab1 to tab3.
    if (!tabs->isTabVisible(tab)) continue;
    tabs->setCurrentIndex(tab);
    const QString name = tab < static_cast<int>(std::size(kTabFileNames)) ? QString::fromLatin1(kTabFileNames[tab])
                                                                          : QStringLiteral("tab%1").arg(tab);
    const QString path = dir.absoluteFilePath(name + QStringLiteral(".png"));
    // An empty reason means written. After a failure the pictures saved so far stay in the folder,
    // although none is returned.
    if (const QString why = SavePicture(frame, path); !why.isEmpty()) {
      if (error) *error = why;
      tabs->setCurrentIndex(shown);
      return {};
    }
    written << path;
    if (tab == CMainForm::kTabProjector) {
      // The sub-page the controller does not use gets its own picture.
      CTabPagePROJ* projector = frame.Form()->ProjectorPage();
      const bool pjlink = projector->ShowsPjLink();
      projector->ShowSubPage(!pjlink);
      const QString other = dir.absoluteFilePath(name + (pjlink ? QStringLiteral("-rs232.png") : QStringLiteral("-pjlink.png")));
      const QString why = SavePicture(frame, other);
      // Put back before the result is looked at, so a failed save does not leave the other
      // sub-page showing.
      projector->ShowSubPage(pjlink);
      if (!why.isEmpty()) {
        if (error) *error = why;
        tabs->setCurrentIndex(shown);
        return {};
      }
      written << other;
    }
  }
  tabs->setCurrentIndex(shown);
  return written;
}

TabSnapshots::TabSnapshots(CMainFrm& frame, SaveTabsOptions options, QObject* parent)
    : QObject(parent), frame_(frame), options_(std::move(options)) {
  connect(frame_.Form(), &CMainForm::Connected, this, &TabSnapshots::OnConnected);
  QTimer::singleShot(std::chrono::seconds(options_.timeout_seconds), this, &TabSnapshots::OnTimeout);
}

void TabSnapshots::OnConnected() {
  // A later connection, or one after the time limit, must not save or exit again.
  if (done_) return;
  done_ = true;
  QString error;
  const QString folder = QString::fromStdString(options_.folder);
  if (SaveTabPictures(frame_, folder, &error).isEmpty()) {
    std::fprintf(stderr, "orvane-utility: %s\n", qPrintable(error));
    QCoreApplication::exit(1);
    return;
  }
  std::printf("%s\n", qPrintable(QDir(folder).absolutePath()));
  std::fflush(stdout);
  QCoreApplication::exit(0);
}

void TabSnapshots::OnTimeout() {
  if (done_) return;
  done_ = true;
  std::fprintf(stderr, "orvane-utility: no controller answered within %d s; no tab pictures saved\n",
               options_.timeout_seconds);
  QCoreApplication::exit(1);
}

}  // namespace app
