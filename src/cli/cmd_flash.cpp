// orvane flash FILE [--force]: a firmware file into the controller's boot loader, over
// serial only.
#include <csignal>
#include <filesystem>
#include <optional>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "cli/wait.h"
#include "firmware/upload_driver.h"
#include "platform/ini_file.h"

namespace cli {
namespace {

// Why a path cannot be a firmware file before its contents are looked at; empty when it
// may be one.
std::string FirmwareFileProblem(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "a folder, not a firmware file";
  // A FIFO is read like a file; a device could block or never end.
  if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_fifo(status)) return "not a regular file";
  // Where no size can be had, as may be the case for a FIFO, error is set and the limit is not
  // applied here.
  const auto size = std::filesystem::file_size(path, error);
  if (!error && size > CAtmegaFw::kMaxFileSize)
    return "too large for a firmware file (" + std::to_string(size) + " bytes; at most 1 MiB)";
  return {};
}

// Words for the signal that ended the upload, put after "flash: upload " in the closing message; a
// number not listed falls back to a plain "stopped".
std::string StoppedBy(int signal_number) {
  switch (signal_number) {
    case SIGINT: return "stopped by Ctrl-C";
    case SIGTERM: return "stopped by SIGTERM";
    case SIGHUP: return "stopped by SIGHUP (the terminal went away)";
    default: return "stopped";
  }
}

}  // namespace

// Everything that can be refused without the device is checked first: the operands, the network
// and --force rules, then the file. Next it opens a session, starts the upload driver and waits
// between its callbacks until an end is reported. The exit status is kExitOk only for a completed
// upload.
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
  if (const std::string refused = FirmwareFileProblem(path); !refused.empty()) {
    console.Message(Printable(path) + ": " + Printable(refused));
    return kExitBadFile;
  }
  CAtmegaFw file;
  std::error_code unread;
  // unread tells two failures apart: set when the file could not be read, clear when its contents
  // were refused.
  if (!file.Load(path, &unread)) {
    console.Message(Printable(path) + (unread ? ": cannot be read (" + platform::DescribeLoadError(unread) + ")"
                                   : ": not a firmware file for the controller"));
    return kExitBadFile;
  }

  // A controller already in its boot loader cannot be found by the usual connect, so the named
  // port is opened directly, and no settings backup is made on this path.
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

  firmware::UploadDriver upload(session.Proxy(), file);
  std::optional<firmware::UploadEnd> end;
  // Both callbacks are set before Start, so no early progress or end goes unheard. They only
  // record and wake; drawing is left to the loop below.
  upload.SetProgressCallback([](const firmware::UploadProgress&) { WakeWait(); });
  upload.SetEndCallback([&end](const firmware::UploadEnd& e) {
    end = e;
    WakeWait();
  });
  Progress progress(console, "flash", file.Size(), "bytes");
  if (upload.Start() != firmware::UploadState::kRunning) {
    console.Message("flash: the start command could not be written to " + Printable(session.Where()));
    return kExitFailed;
  }
  // The byte count last drawn. The wait ends when the driver's count differs from it, so several
  // steps between two wakes become one redraw, say from 256 straight to 768.
  std::uint32_t shown = 0;
  while (!end) {
    // The hour is only an upper bound: on a timeout the loop finds end still empty and waits
    // again.
    const WaitResult waited =
        WaitUntil([&] { return end || upload.Progress().bytes_sent != shown; }, std::chrono::hours(1));
    shown = upload.Progress().bytes_sent;
    progress.Update(shown);
    // Stopping does not leave the loop: the end callback must still deliver the final state, which
    // is read through end below.
    if (waited == WaitResult::kInterrupted) upload.Stop();
  }

  const firmware::UploadState state = end->state;
  const std::string name(firmware::UploadStateName(state));
  if (state == firmware::UploadState::kCompleted)
    progress.Succeed();
  else
    progress.Finish(name);
  // The document is written for failed uploads too; the message and exit status follow it.
  if (console.Json())
    console.Document(QJsonObject{{"file", QString::fromStdString(path)},
                                 {"result", QString::fromStdString(name)},
                                 {"bytes_sent", static_cast<qint64>(upload.Progress().bytes_sent)},
                                 {"total", static_cast<qint64>(upload.Progress().total)},
                                 {"resends", static_cast<qint64>(upload.Progress().resends)}});
  if (state == firmware::UploadState::kCompleted) {
    if (!console.Json()) console.Line("firmware uploaded to " + Printable(session.Where()));
    return kExitOk;
  }
  std::string what = "failed (" + name + ")";
  // Checked first, so a lost port is named even when the state is kStopped.
  if (end->port_lost)
    what = "stopped: the serial device went away";
  else if (state == firmware::UploadState::kStopped)
    what = StoppedBy(InterruptSignal());
  console.Message("flash: upload " + what +
                  (end->boot_loader_waiting ? "; the controller may wait in its boot loader: run orvane --port " +
                                                  session.Where() + " flash --force " + path + " to finish"
                                            : ""));
  return kExitFailed;
}

}  // namespace cli
