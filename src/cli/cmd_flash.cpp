// orvane flash FILE [--force]: a firmware file into the controller's boot loader, over
// serial only.
#include <QTimer>
#include <optional>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/progress.h"
#include "cli/wait.h"
#include "firmware/firmware_upload.h"

namespace cli {

int RunFlash(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (args.operands.size() != 1) {
    console.Message("flash takes one FILE\nTry 'orvane flash --help'.");
    return kExitUsage;
  }
  if (!context.global.host.empty()) {
    console.Message("flash: firmware goes over a serial port only, not over the network");
    return kExitUsage;
  }
  const bool force = args.Has("--force");
  if (force && context.global.port.empty()) {
    console.Message("flash: --force needs --port: with the controller in its boot loader, nothing can find it");
    return kExitUsage;
  }
  const std::string& path = args.operands[0];
  CAtmegaFw file;
  if (!file.Load(path)) {
    console.Message(path + ": not a firmware file for the controller");
    return kExitBadFile;
  }

  if (force) {
    context.session = std::make_unique<Session>(console);
    if (const int status = context.session->OpenSerialOnly(context.global.port); status != kExitOk) {
      context.session.reset();
      return status;
    }
  } else {
    if (const int status = context.Connect(); status != kExitOk) return status;
    std::string backup;
    if (const int status = KeepAutomaticBackup(context, args, backup); status != kExitOk) return status;
  }
  Session& session = *context.session;
  CSerialPort* port = session.SerialPort();

  firmware::FirmwareUpload upload(file, [port](const std::uint8_t* bytes, std::uint32_t n) {
    return port->Write(bytes, n);
  });
  // From the start command on, every byte on the line belongs to the boot loader.
  session.DivertSerialBytes([&upload](const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n && upload.Running(); ++i) upload.OnByte(bytes[i]);
  });
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&upload] {
    upload.OnWatchdogTick();
    WakeWait();
  });
  Progress progress(console, "flash", file.Size(), "bytes");
  if (upload.Start() != firmware::UploadState::kRunning) {
    session.DivertSerialBytes({});
    console.Message("flash: the start command could not be written to " + session.Where());
    return kExitFailed;
  }
  watchdog.start(firmware::kWatchdogPeriod);
  std::uint32_t shown = 0;
  for (;;) {
    const WaitResult waited = WaitUntil(
        [&] { return !upload.Running() || upload.Progress().bytes_sent != shown || session.PortLost(); },
        std::chrono::hours(1));
    shown = upload.Progress().bytes_sent;
    progress.Update(shown);
    if (waited == WaitResult::kInterrupted) {
      upload.Stop(firmware::UploadState::kStopped);
    } else if (session.PortLost() && upload.Running()) {
      upload.Stop(firmware::UploadState::kStopped);
    }
    if (!upload.Running()) break;
  }
  watchdog.stop();
  session.DivertSerialBytes({});

  const firmware::UploadState state = upload.State();
  const std::string name(firmware::UploadStateName(state));
  progress.Finish(state == firmware::UploadState::kCompleted ? "done" : name);
  if (console.Json())
    console.Document(QJsonObject{{"file", QString::fromStdString(path)},
                                 {"result", QString::fromStdString(name)},
                                 {"bytes_sent", static_cast<qint64>(upload.Progress().bytes_sent)},
                                 {"total", static_cast<qint64>(upload.Progress().total)},
                                 {"resends", static_cast<qint64>(upload.Progress().resends)}});
  if (state == firmware::UploadState::kCompleted) {
    if (!console.Json()) console.Line("firmware uploaded to " + session.Where());
    return kExitOk;
  }
  std::string why = state == firmware::UploadState::kStopped && session.PortLost() ? "the serial device went away" : name;
  console.Message("flash: upload " + std::string(state == firmware::UploadState::kStopped ? "stopped" : "failed") +
                  " (" + why + ")" +
                  (upload.Failed() ? "; the controller may wait in its boot loader: run orvane --port " +
                                         session.Where() + " flash --force " + path + " again"
                                   : ""));
  return kExitFailed;
}

}  // namespace cli
