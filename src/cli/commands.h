#pragma once
// The commands of orvane. Each takes its own arguments (after the command's name) and
// returns an exit status; a command that needs the controller connects through the
// context, as the global options say.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/session.h"

namespace cli {

struct Context {
  Console& console;
  GlobalOptions global;
  std::unique_ptr<Session> session;

  // Connects and reads the controller; an exit status, kExitOk when connected.
  int Connect();
  ConnectOptions Where() const { return {global.port, global.host, global.retries}; }
};

struct Command {
  const char* name;
  const char* synopsis;  // after "orvane "
  const char* summary;   // one line for the tool's help
  const char* help;      // the command's own help, after its synopsis
  std::vector<OptionSpec> options;  // its own; the global options come after them
  int (*run)(Context& context, const CommandArgs& args);
};

const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

std::string ToolHelp();
std::string CommandHelp(const Command& command);
std::string VersionText();

// Runs the whole command line; the process's exit status.
int RunCommandLine(const std::vector<std::string>& args, Console& console);

// The commands themselves.
int RunPorts(Context& context, const CommandArgs& args);
int RunScan(Context& context, const CommandArgs& args);
int RunInfo(Context& context, const CommandArgs& args);
int RunFunction(Context& context, const CommandArgs& args);
int RunFactoryReset(Context& context, const CommandArgs& args);
int RunFlash(Context& context, const CommandArgs& args);
int RunProjector(Context& context, const CommandArgs& args);
int RunRead(Context& context, const CommandArgs& args);
int RunGet(Context& context, const CommandArgs& args);
int RunSet(Context& context, const CommandArgs& args);
int RunBackup(Context& context, const CommandArgs& args);
int RunRestore(Context& context, const CommandArgs& args);
int RunDiff(Context& context, const CommandArgs& args);
int RunReport(Context& context, const CommandArgs& args);

// Saves the connected controller's configuration (proven on connecting: two reads that
// agree) under the automatic backups; `path` is the file written (empty
// with --no-backup). An exit status: nothing may be erased without it.
int KeepAutomaticBackup(Context& context, const CommandArgs& args, std::string& path);

// Reports a write or request that was not acknowledged; the exit status to return.
int ReportAck(Console& console, Ack ack, const std::string& what);

}  // namespace cli
