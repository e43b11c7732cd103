// Saving a configuration file edited without a controller: one setting changed, then the
// whole file written through the atomic writer (temporary file, fsync, rename, fsync of
// the folder). The limit is 20 ms a save.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "config/configuration_file.h"
#include "config/setting_values.h"
#include "document/CMainDoc.h"
#include "proxy/COrvaneProc.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLimitMs = 20;
// Odd, so the median is a measured save: index 25 of the sorted 51.
constexpr int kRuns = 51;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("room.json"));

  // The starting file comes from zeroed memory with only the firmware version set, so the
  // benchmark needs no controller and no sample file.
  protocol::ControllerMemory memory{};
  memory.info[protocol::kInfoFirmwareVersion] = 1;
  if (!config::WriteConfigurationFile(path, config::ConfigurationOf(memory)).ok()) return 1;

  COrvaneProc proxy;
  CMainDoc document(proxy);
  // The document is opened from the file first, because Save is given no path.
  if (!document.OpenFile(path).ok()) return 1;

  std::vector<double> ms;
  for (int run = 0; run < kRuns; ++run) {
    // Runs 0 to 50 fit a byte, and each stores a different value from the run before.
    document.Image()[protocol::kScreenOnDelay] = static_cast<std::uint8_t>(run);
    document.WriteImageRun(protocol::kScreenOnDelay, protocol::kBlockMotor, 1);
    // The clock starts after the edit, so only Save is measured.
    const auto started = Clock::now();
    const config::FileResult saved = document.Save();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    // One failed save ends the benchmark, so the median covers successful saves only.
    if (!saved.ok()) {
      std::printf("save failed: %s\n", saved.message.c_str());
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  std::printf("save of an edited configuration file, median of %d   %8.2f ms  (limit <= %.0f ms, ratio %.3f)\n",
              kRuns, median, kLimitMs, median / kLimitMs);
  // The list is sorted, so its last element is the slowest save.
  std::printf("  slowest                                            %8.2f ms\n", ms.back());
  return 0;
}
