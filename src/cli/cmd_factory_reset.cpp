// orvane factory-reset [--yes] [--no-backup]
#include "cli/commands.h"
#include "cli/exit_status.h"

namespace cli {

// Puts the controller back to its factory settings, with each guard placed before the step it
// protects: the operands and the way to ask are checked first, then it connects, keeps a backup,
// asks, and only then resets.
int RunFactoryReset(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (!args.operands.empty()) {
    console.Message("factory-reset takes no operands\nTry 'orvane factory-reset --help'.");
    return kExitUsage;
  }
  const bool ask = !args.Has("--yes");
  if (ask && !console.InIsTerminal()) {
    console.Message("factory-reset: no terminal to ask on; give --yes to restore the factory settings");
    return kExitUsage;
  }
  if (const int status = context.Connect(); status != kExitOk) return status;
  std::string backup;
  // A backup that fails ends the command before the reset. The copy is taken before the question,
  // so answering no still leaves it.
  if (const int status = KeepAutomaticBackup(context, args, backup); status != kExitOk) return status;
  if (ask && !console.Confirm("Restore the factory settings of the controller on " + context.session->Where() + "?")) {
    console.Message("factory-reset: nothing changed");
    return kExitFailed;
  }
  const int status = ReportAck(console, context.session->FactoryReset(), "factory-reset");
  if (status != kExitOk) return status;
  // An empty backup path means none was kept.
  if (console.Json())
    console.Document(QJsonObject{{"factory_reset", true}, {"backup", QString::fromStdString(backup)}});
  else
    console.Line(backup.empty() ? "factory settings restored; no backup was kept"
                                : "factory settings restored; the previous settings are in " + backup);
  return kExitOk;
}

}  // namespace cli
