// orvane projector import|export FILE: the projector's RS-232 command set as a protocol
// file, with the same effect and the same writes, in the same order, as the window's
// projector page.
#include <cstring>
#include <optional>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "config/protocol_checks.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "projector/protocol_file.h"
#include "protocol/settings_image.h"

namespace cli {
namespace {

// Moves the projector's command set between a file and the controller, with "-" standing for
// standard input or output. Import runs in a fixed order: read and check the file, connect, work
// out the new image and its list of writes, send these one by one, then read everything back and
// compare. Export connects and writes out what the session's image holds. Both report failures
// through the exit status, with a message saying what happened.
int Import(Context& context, const std::string& path) {
  Console& console = context.console;
  std::error_code error;
  // Read whole and checked before anything is asked of the controller.
  const std::optional<projector::ProtocolFileContents> contents = projector::ReadProtocolFile(path, error);
  if (!contents) {
    console.Message((path == "-" ? "standard input" : Printable(path)) + ": cannot be imported (" +
                    platform::DescribeLoadError(error) + "); nothing was changed");
    return kExitBadFile;
  }
  if (const auto refused = config::ProtocolFileRefusals(*contents); !refused.empty()) {
    std::string words = config::EnglishWords(refused);
    words.pop_back();  // the last line's break
    console.Message((path == "-" ? "standard input" : Printable(path)) + ": cannot be imported; nothing was changed\n" + words);
    return kExitBadFile;
  }
  if (const int status = context.Connect(); status != kExitOk) return status;
  Session& session = *context.session;
  std::uint8_t* image = session.Proxy().Image();
  // As on the projector page, the command set applies only while the projector is
  // controlled by RS-232 commands.
  if (image[protocol::kProjectorFlags] & protocol::kProjectorPjlink) {
    console.Message("projector import: the controller drives its projector by PJLink; "
                    "orvane set projector.control=RS232 first to use RS-232 commands");
    return kExitFailed;
  }
  // Worked out from the image as it is now, so this has to come before the memcpy below overwrites
  // it. Besides the new image it gives the blocks to write.
  const projector::ImportResult imported =
      projector::ImportProtocolContents(image, projector::EditorStateFromImage(image), *contents, path);
  // The image takes the new values at once, as the page's does; then each write in turn.
  std::memcpy(image, imported.image.data(), imported.image.size());
  // Counts acknowledged writes only. The first failure ends the import and earlier writes are not
  // undone, so the count is reported: a failure on the third of five says "2 of 5".
  int sent = 0;
  for (const projector::BlockWrite& write : imported.writes) {
    // address is where the block is sent in the controller, offset where the same bytes lie in the
    // image; the compare after the read-back uses the latter.
    const Ack ack = session.WriteBytes(write.address, write.data.data(), write.data.size(), write.wait_ms);
    if (const int status = ReportAck(console, ack, "projector import"); status != kExitOk) {
      console.Message("projector import: " + std::to_string(sent) + " of " + std::to_string(imported.writes.size()) +
                      " writes done");
      return status;
    }
    ++sent;
  }
  // The local image already holds the new values, so the compare means something only after the
  // controller's own memory has been fetched again.
  if (session.ReadAll() != Ack::kAcknowledged) {
    console.Message("projector import: the controller did not answer the read-back; nothing is verified");
    return kExitFailed;
  }
  // Counts blocks, not bytes: a write with three wrong bytes adds one.
  int differing = 0;
  for (const projector::BlockWrite& write : imported.writes)
    if (std::memcmp(session.Memory().image + write.offset, write.data.data(), write.data.size()) != 0) ++differing;
  // Written before the mismatch is judged, so a script finds not_verified in the document in both
  // cases.
  if (console.Json())
    console.Document(QJsonObject{{"file", QString::fromStdString(path)},
                                 {"name", QString::fromStdString(imported.name)},
                                 {"writes", static_cast<int>(imported.writes.size())},
                                 {"not_verified", differing}});
  if (differing != 0) {
    console.Message("projector import: " + std::to_string(differing) + " of the writes read back otherwise");
    return kExitMismatch;
  }
  if (!console.Json())
    console.Line("projector \"" + Printable(imported.name) + "\": " + std::to_string(sent) +
                 " writes acknowledged and verified by read-back");
  return kExitOk;
}

// Needs a connected session, which Export provides. Standard output carries the file's text
// itself, so neither a "saved" line nor a JSON document is added.
int ExportToStandardOutput(Context& context) {
  bool defaulted = false;
  const std::optional<std::string> text =
      projector::ProtocolFileText(projector::EditorStateFromImage(context.session->Memory().image), &defaulted);
  // No text at all comes back when a command cannot be put into the file, so nothing partial is
  // printed.
  if (!text) {
    context.console.Message("projector export: a command text the file cannot hold");
    return kExitFailed;
  }
  if (const std::error_code error = platform::WriteStandardOutput(*text)) {
    context.console.Message("standard output: " + platform::NotWrittenText(error));
    return kExitFailed;
  }
  if (defaulted)
    context.console.Message("projector export: a line setting the controller does not hold was written as its default");
  return kExitOk;
}

int Export(Context& context, const std::string& path) {
  Console& console = context.console;
  if (const int status = context.Connect(); status != kExitOk) return status;
  if (path == "-") return ExportToStandardOutput(context);
  const projector::ExportResult result = projector::ExportProtocolFile(context.session->Memory().image, path);
  if (!result.written) {
    console.Message(Printable(platform::NotWrittenText(path, result.error)));
    return kExitFailed;
  }
  // The file has been written at this point; the note and the warning about defaults do not change
  // the exit status.
  if (!result.written_note.empty()) console.Message(Printable(result.written_note));
  if (result.defaulted_line_setting)
    console.Message("projector export: a line setting the controller does not hold was written as its default");
  if (console.Json())
    console.Document(QJsonObject{{"file", QString::fromStdString(path)}});
  else
    console.Line("saved " + Printable(path));
  return kExitOk;
}

}  // namespace

int RunProjector(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  // With the word checked here, anything other than import below can only be export.
  if (args.operands.size() != 2 || (args.operands[0] != "import" && args.operands[0] != "export")) {
    console.Message("projector takes import FILE or export FILE\nTry 'orvane projector --help'.");
    return kExitUsage;
  }
  return args.operands[0] == "import" ? Import(context, args.operands[1]) : Export(context, args.operands[1]);
}

}  // namespace cli
