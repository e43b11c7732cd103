// The window's connection over the serial line at 9600 baud: from the press of the connect
// button to the pages filled, over the line time of one read-all exchange. The image is
// proven by a second read before the pages show it, so two read-alls go over the line.
#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/CMainForm.h"
#include "document/CMainDoc.h"
#include "platform/options.h"
#include "proxy/COrvaneProc.h"
#include "res/ids_main_form.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;
constexpr double kLimit = 2.1;

// Seconds from the press to the Connected signal; negative when it did not come in 20 s.
double TimeConnect(CMainForm& form) {
  QEventLoop loop;
  bool connected = false;
  const auto done = QObject::connect(&form, &CMainForm::Connected, &loop, [&] {
    connected = true;
    loop.quit();
  });
  QTimer::singleShot(std::chrono::seconds(20), &loop, &QEventLoop::quit);
  const auto pressed = Clock::now();
  form.ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();
  if (!connected) loop.exec();
  const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
  QObject::disconnect(done);
  return connected ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());  // private, 0700
  QApplication qt(argc, argv);
  const char* program[] = {"orvane-utility"};
  platform::SetCommandLine(1, program);

  sim::Simulator controller;
  const std::string pty = controller.StartPty();
  controller.SetBaudRate(9600);
  qputenv("ORVANE_SERIAL_PORTS", QByteArray::fromStdString(pty));
  // The request (6 bytes) and the image reply (467 bytes), 10 bits a byte.
  const double line_time = (6.0 + 467.0) * 10.0 / 9600.0;

  COrvaneProc proxy;
  CMainDoc document(proxy);
  CMainForm form(ORVANE_MODULE_DIR, document);
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const double seconds = TimeConnect(form);
    if (seconds < 0) {
      std::printf("window connect at 9600 baud: not connected within 20 s\n");
      return 1;
    }
    times.push_back(seconds);
    form.ControlAs<QAbstractButton>(IDC_BUTTON_CONNECT)->click();  // disconnects
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("window connect (serial) at 9600 baud, median of %d   %8.3f s  (line time %.3f s; ratio %.3f, limit <= %.1f)\n",
              kRuns, median, line_time, median / line_time, kLimit);
  return 0;
}
