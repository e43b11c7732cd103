// Restore of a configuration that differs in every block, to orvane-sim on a pseudo-
// terminal throttled to 9600 baud: the time from the first write to the verified
// read-back, over the time the line itself needs for the writes, their answers, the
// read-all request and its image reply. The limit is 1.2.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "config/configuration_file.h"
#include "config/configuration_restore.h"
#include "platform/message_target.h"
#include "proxy/COrvaneProc.h"
#include "protocol/orvane_messages.h"
#include "serial/COrvaneComm.h"
#include "sim/simulator.h"
#include "support/event_wait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 9600;
constexpr double kBytesPerSecond = kBaud / 10.0;  // 8-N-1: ten bits a byte
constexpr double kLimit = 1.2;
constexpr int kRuns = 3;
// What the line carries besides the write frames: each write's 'T' answer as the
// simulator sends it, the read-all request and the image reply.
constexpr int kWriteReplyBytes = 11;
constexpr int kReadAllBytes = 6;
constexpr int kImageReplyBytes = 467;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  sim::Simulator controller;
  setenv("ORVANE_SERIAL_PORTS", controller.StartPty().c_str(), 1);

  COrvaneProc proxy;
  config::ConfigurationRestore restore(proxy, proxy.Memory());
  platform::MessageTarget owner([&](platform::MessageId m, platform::WParam w, platform::LParam) -> platform::LResult {
    if (m == protocol::OrvaneRxDataMessage()) {
      if (w == protocol::kCodeImage && !proxy.IsConnected()) {
        proxy.SetConnected(1);
        proxy.SerialLink()->StopSearch();
      }
      restore.OnReply(static_cast<int>(w));
    } else if (m == protocol::OrvaneRxTimeoutMessage()) {
      restore.OnTimeout(static_cast<int>(w));
    }
    return 0;
  });
  proxy.SetOwnerWindow(owner.Handle());
  proxy.UseSerial();
  proxy.SerialLink()->SearchPort(true);
  if (!bench::WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s)) {
    std::puts("configuration restore: the simulator was not found");
    return 1;
  }
  controller.SetBaudRate(kBaud);

  std::vector<const config::Setting*> all;
  for (const config::Setting& s : config::AllSettings()) all.push_back(&s);
  int line_bytes = kReadAllBytes + kImageReplyBytes;
  for (const config::BlockWrite& w : config::PlanWrites(all)) line_bytes += w.count + 10 + kWriteReplyBytes;
  const double line_seconds = line_bytes / kBytesPerSecond;

  const sim::Bytes factory = controller.Memory();
  std::vector<double> seconds;
  for (int run = 0; run < kRuns; ++run) {
    controller.LoadMemory(factory);
    std::copy(factory.begin(), factory.end(), proxy.Image());
    // Every byte differs, so every block is written whole.
    config::Image file;
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(factory[i] ^ (0x55 + run));
    std::optional<config::RestoreReport> report;
    const auto started = Clock::now();
    restore.Start(file, all, [&](const config::RestoreReport& r) { report = r; });
    if (!bench::WaitUntil([&] { return report.has_value(); }, 30s) || !report->Success() || report->writes.size() != 6) {
      std::printf("configuration restore: run %d failed (%s)\n", run,
                  report ? (report->read_back ? "settings not verified" : "no read-back") : "no end");
      return 1;
    }
    seconds.push_back(std::chrono::duration<double>(Clock::now() - started).count());
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  std::printf("configuration restore, 6 block writes and a read-back at %d baud: %.3f s (median of %d) "
              "over %.3f s of line time for %d bytes = %.3f (limit %.1f), ratio to limit %.2f\n",
              kBaud, median, kRuns, line_seconds, line_bytes, median / line_seconds, kLimit,
              median / line_seconds / kLimit);
  proxy.Reset();
  return median / line_seconds <= kLimit ? 0 : 1;
}
