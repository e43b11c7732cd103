// Firmware upload at line rate: a 32 KiB file in 128-byte records through the boot loader
// of orvane-sim on a pseudo-terminal throttled to 9600 baud, driven by the upload driver
// that the update page and the command-line tool share. The figure is the upload's time
// over the line time of every byte exchanged (start command, records, answers).
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "firmware/CAtmegaFw.h"
#include "firmware/upload_driver.h"
#include "platform/message_target.h"
#include "proxy/COrvaneProc.h"
#include "serial/COrvaneComm.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBaud = 9600;
constexpr double kBytesPerSecond = kBaud / 10.0;  // 8-N-1: ten bits a byte
constexpr std::size_t kPayload = 128;
constexpr std::size_t kRecords = 32 * 1024 / kPayload;
constexpr double kLimit = 1.05;

std::vector<std::uint8_t> MakeFile() {
  std::vector<std::uint8_t> file;
  for (std::size_t r = 0; r < kRecords; ++r) {
    file.push_back(static_cast<std::uint8_t>(kPayload >> 8));
    file.push_back(static_cast<std::uint8_t>(kPayload));
    for (std::size_t i = 0; i < kPayload; ++i) file.push_back(static_cast<std::uint8_t>(r * 7 + i));
  }
  file.push_back(CAtmegaFw::kTrailer);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  sim::Simulator controller;
  controller.SetBaudRate(kBaud);
  const std::string pty = controller.StartPty();

  CAtmegaFw file;
  const std::vector<std::uint8_t> bytes = MakeFile();
  if (!file.LoadBytes(bytes)) {
    std::fprintf(stderr, "firmware file refused\n");
    return 1;
  }

  COrvaneProc proxy;
  // The link's notices (none are expected) go nowhere.
  platform::MessageTarget owner(
      [](platform::MessageId, platform::WParam, platform::LParam) -> platform::LResult { return 0; });
  proxy.SetOwnerWindow(owner.Handle());
  proxy.UseSerial();
  proxy.SerialLink()->SetDevicePath(pty);
  if (proxy.SerialLink()->Open() != CSerialPort::kOpened) {
    std::fprintf(stderr, "cannot open %s\n", pty.c_str());
    return 1;
  }

  firmware::UploadDriver upload(proxy, file);
  QEventLoop loop;
  upload.SetEndCallback([&](const firmware::UploadEnd&) { loop.quit(); });
  const auto start = Clock::now();
  if (upload.Start() == firmware::UploadState::kRunning) loop.exec();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  proxy.Reset();

  const sim::Stats stats = controller.GetStats();
  bool same = stats.boot_records.size() == kRecords;
  for (std::size_t r = 0; same && r < kRecords; ++r)
    same = std::equal(stats.boot_records[r].bytes.begin(), stats.boot_records[r].bytes.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(r * (kPayload + 2)));

  // Each answer asked for one record, and the last one ended the upload.
  const std::uint64_t answers =
      upload.Progress().records_written + (upload.State() == firmware::UploadState::kCompleted ? 1 : 0);
  const std::uint64_t exchanged = upload.Progress().line_bytes + answers;
  const double line_seconds = static_cast<double>(exchanged) / kBytesPerSecond;
  const double ratio = seconds / line_seconds / kLimit;
  std::printf("firmware upload, %zu records of %zu bytes at %d baud: %s, records %s\n", kRecords, kPayload, kBaud,
              std::string(firmware::UploadStateName(upload.State())).c_str(), same ? "match the file" : "DIFFER");
  std::printf("  bytes exchanged          %llu (start 4, records %llu, answers %llu)\n",
              static_cast<unsigned long long>(exchanged),
              static_cast<unsigned long long>(upload.Progress().line_bytes - 4),
              static_cast<unsigned long long>(answers));
  std::printf("  upload time              %.2f s\n", seconds);
  std::printf("  line time of those bytes %.2f s\n", line_seconds);
  std::printf("  time / line time         %.3f  (limit %.2f, ratio %.3f)\n", seconds / line_seconds, kLimit, ratio);
  return upload.State() == firmware::UploadState::kCompleted && same ? 0 : 1;
}
