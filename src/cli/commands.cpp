#include "cli/commands.h"

#include "cli/exit_status.h"
#include "platform/atomic_file.h"
#include "platform/options.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "0"
#endif

namespace cli {

namespace {

constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  success\n"
    "  1  the controller did not answer, or an operation failed\n"
    "  2  usage error\n"
    "  3  a file that cannot be read or is not valid\n"
    "  4  written, but the read-back did not match\n";

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"ports", "ports [--probe] [--json]", "list the serial ports; --probe asks them all for a controller",
       "Lists every serial port with its number (what --port takes), its device, its stable\n"
       "/dev/serial/by-id name, its driver and, for USB adapters, the vendor and product ids,\n"
       "maker, product and serial number, and whether it is free, in use or not permitted.\n"
       "The kernel console is never listed nor opened. ORVANE_SERIAL_PORTS (device paths\n"
       "separated by colons) replaces the list, as for the search.\n"
       "\n"
       "  --probe   ask every free port for a controller at the same time (one read-all wait,\n"
       "            about a second) and tell which answered, with its firmware version, and\n"
       "            why each other port did not; exits 1 when no controller answered\n"
       "  --json    the list as JSON on standard output\n",
       {"--probe", "--json"}, {}, RunPorts},
      {"scan", "scan [NETWORK/BITS | ADDRESS]... [--serial] [--port-number P] [--max N] [--json]",
       "find the controllers on networks (and serial ports)",
       "Asks every address of the given networks for a controller, about one request a\n"
       "millisecond, and lists those that answer: address, MAC, projector name, firmware,\n"
       "fixed or automatic addressing, state and unique index, sorted by address. Each\n"
       "controller is read once and then told that we leave, so it keeps no connection slot;\n"
       "one that refuses (another program is connected) is listed as busy. Nothing is written.\n"
       "Without a network, the IPv4 networks of this machine's interfaces that are up. Exits\n"
       "1 when no controller answered.\n"
       "\n"
       "  --serial          ask the serial ports too (as ports --probe)\n"
       "  --port-number P   the controllers' UDP port (default 65535)\n"
       "  --max N           scan networks of up to N addresses (default 1024)\n"
       "  --json            a list of objects: address, mac, name, index, firmware, dhcp, state\n",
       {"--serial", "--json"}, {"--port-number", "--max"}, RunScan},
      {"info", "info [--json]", "the controller's firmware version, status and addresses in use",
       "Shows the firmware version, the status bytes and the network addresses the controller\n"
       "uses now (with automatic addressing, those it was given).\n",
       {"--json"}, {}, RunInfo},
      {"read", "read [--json] [--file FILE]", "every named setting and its value",
       "Prints every named setting of the controller as NAME=VALUE, one a line (the form set\n"
       "takes), or as JSON.\n"
       "\n"
       "  --file FILE   read a saved configuration file instead of a controller\n"
       "  --json        the settings as JSON\n",
       {"--json"}, {"--file"}, RunRead},
      {"get", "get NAME... [--file FILE]", "the values of the named settings",
       "Prints the value of each named setting, one a line in the order given (JSON: an\n"
       "object of names and values).\n"
       "\n"
       "  --file FILE   read a saved configuration file instead of a controller\n",
       {"--json"}, {"--file"}, RunGet},
      {"set", "set NAME=VALUE... [--file FILE]", "change settings; written, acknowledged and read back",
       "Checks every value first; then writes the changed settings to the controller, waits for\n"
       "each write's acknowledgement, reads the configuration back and compares (exit 4 when\n"
       "the controller shows something else).\n"
       "\n"
       "  --file FILE   change a saved configuration file instead (offline editing); a partial\n"
       "                profile keeps naming just its settings, plus these\n",
       {"--json"}, {"--file"}, RunSet},
      {"backup", "backup FILE", "save the controller's configuration to a file",
       "Reads the controller and saves every setting and its whole configuration memory as a\n"
       "configuration file (JSON). The file is written whole or not at all.\n",
       {"--json"}, {}, RunBackup},
      {"restore", "restore FILE [--dry-run] [--with-mac] [--with-identity]",
       "write a configuration file or partial profile to the controller",
       "Writes the settings where the controller differs from FILE (a partial profile: only\n"
       "the settings it names), then reads back and verifies every one (exit 4 when the\n"
       "controller shows something else). The controller's MAC address is kept unless\n"
       "--with-mac; for a file from another controller (or one that names none), its network\n"
       "identity (fixed addresses, unique index) is kept too unless --with-identity.\n"
       "\n"
       "  --dry-run        only show what would be written\n"
       "  --with-mac       write the file's MAC address too\n"
       "  --with-identity  write the file's network identity too\n",
       {"--dry-run", "--with-mac", "--with-identity", "--json"}, {}, RunRestore},
      {"diff", "diff FILE [FILE2] [--file FILE]", "compare a file with the controller, or two files",
       "Prints each setting that differs as NAME: LEFT -> RIGHT, where LEFT is the controller\n"
       "(or FILE when FILE2 is given) and RIGHT the file. A partial profile is compared only in\n"
       "the settings it names. No controller is needed for two files.\n",
       {"--json"}, {"--file"}, RunDiff},
      {"projector", "projector import|export FILE", "the projector's RS-232 command set from or to a protocol file",
       "import FILE: names the projector after the file and writes its line settings and eight\n"
       "commands to the controller, in the order the window's projector page writes them, then\n"
       "reads back and verifies. Only while the projector is controlled by RS-232 commands.\n"
       "export FILE: saves the controller's line settings and commands as a protocol file\n"
       "(other sections and keys of an existing file are kept).\n",
       {"--json"}, {}, RunProjector},
      {"run", "run FUNCTION", "run a projector function on the controller",
       "Has the controller run one of its projector functions, as the window's test buttons do:\n"
       "  power-on, power-off, input-1, input-2, input-3, input-4, video-cut, video-show\n",
       {"--json"}, {}, RunFunction},
      {"flash", "flash FILE [--force] [--no-backup]", "upload firmware through the boot loader (serial only)",
       "Checks the firmware file, reads the controller and keeps an automatic backup of its\n"
       "settings, then uploads the file through the controller's boot loader over the serial\n"
       "port, with a progress bar on a terminal. Ctrl-C stops the upload (the controller then\n"
       "waits in its boot loader).\n"
       "\n"
       "  --force      with --port: skip reading the controller, for one left in its boot loader\n"
       "  --no-backup  go on without the automatic backup (when it cannot be written)\n",
       {"--force", "--no-backup", "--json"}, {}, RunFlash},
      {"factory-reset", "factory-reset [--yes] [--no-backup]", "restore the controller's factory settings",
       "Keeps an automatic backup of the controller's settings, then asks before restoring its\n"
       "factory settings.\n"
       "\n"
       "  --yes        do not ask (for scripts; without a terminal the question cannot be asked)\n"
       "  --no-backup  go on without the automatic backup (when it cannot be written)\n",
       {"--yes", "--no-backup", "--json"}, {}, RunFactoryReset},
  };
  return commands;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}

std::string VersionText() { return std::string("orvane ") + ORVANE_VERSION + "\n"; }

std::string ToolHelp() {
  std::string text =
      "Usage: orvane [-p|--port DEVICE|NUMBER] [-H|--host HOST[:PORT]] [--retries N] [--debug] COMMAND [ARGS]\n"
      "\n"
      "Configures the room controller from the command line, on the same core as the\n"
      "window (orvane-utility): for scripts and for setting up many rooms.\n"
      "\n"
      "Connection:\n"
      "  -p, --port DEVICE|NUMBER  the serial device (/dev/ttyUSB0) or its number from\n"
      "                            orvane ports\n"
      "  -H, --host HOST[:PORT]    the controller on the network (UDP); without a port, 65535\n"
      "  --retries N               send a read or a write again up to N times when its reply\n"
      "                            does not come (default 2, 0 for one attempt); run commands\n"
      "                            and factory resets are never repeated\n"
      "  with neither, the serial ports are searched (ORVANE_SERIAL_PORTS limits the search)\n"
      "\n"
      "Commands:\n";
  for (const Command& command : Commands()) {
    std::string line = std::string("  ") + command.synopsis;
    line += line.size() < 40 ? std::string(40 - line.size(), ' ') : std::string("\n") + std::string(40, ' ');
    text += line + command.summary + "\n";
  }
  text +=
      "\n"
      "Options:\n"
      "  --json         results as JSON on standard output (messages stay on standard error)\n"
      "  --debug        trace the exchange with the controller on standard error\n"
      "  -h, --help     this help; orvane COMMAND --help for a command's own\n"
      "  -V, --version  the version\n"
      "\n";
  return text + kExitStatusHelp;
}

std::string CommandHelp(const Command& command) {
  return std::string("Usage: orvane [-p DEVICE|NUMBER | -H HOST[:PORT]] ") + command.synopsis + "\n\n" +
         command.help + "\n" + kExitStatusHelp;
}

int Context::Connect() {
  if (session) return kExitOk;
  session = std::make_unique<Session>(console);
  const int status = session->Connect(Where());
  if (status != kExitOk) session.reset();
  return status;
}

int ReportAck(Console& console, Ack ack, const std::string& what) {
  switch (ack) {
    case Ack::kAcknowledged: return kExitOk;
    case Ack::kInterrupted: console.Message(what + ": stopped"); return kExitFailed;
    case Ack::kNotSent: console.Message(what + ": could not be sent (the link is closed)"); return kExitFailed;
    case Ack::kNoAnswer: break;
  }
  console.Message(what + ": the controller did not acknowledge");
  return kExitFailed;
}

namespace {

int RunArguments(const std::vector<std::string>& args, Console& console) {
  std::string error;
  const auto global = ParseGlobalOptions(args, error);
  if (!global) {
    console.Message(error + "\nTry 'orvane --help'.");
    return kExitUsage;
  }
  // The trace channels read the process's options: only --debug may turn them on.
  const char* debug_args[] = {"orvane", "/debug"};
  platform::SetCommandLine(global->debug ? 2 : 1, debug_args);
  console.SetJson(global->json);

  if (global->version) {
    console.Text(VersionText());
    return kExitOk;
  }
  if (global->command.empty() || global->command == "help") {
    const Command* about = global->rest.empty() ? nullptr : FindCommand(global->rest.front());
    if (global->command.empty() && !global->help) {
      console.Message("no command given\nTry 'orvane --help'.");
      return kExitUsage;
    }
    console.Text(about ? CommandHelp(*about) : ToolHelp());
    return kExitOk;
  }
  const Command* command = FindCommand(global->command);
  if (command == nullptr) {
    console.Message("unknown command '" + global->command + "'\nTry 'orvane --help'.");
    return kExitUsage;
  }
  if (global->help) {
    console.Text(CommandHelp(*command));
    return kExitOk;
  }
  const auto parsed = ParseCommandArgs(global->rest, command->flags, command->valued, error);
  if (!parsed) {
    console.Message(std::string(command->name) + ": " + error + "\nTry 'orvane " + command->name + " --help'.");
    return kExitUsage;
  }
  if (parsed->Has("--json")) console.SetJson(true);
  Context context{console, *global, nullptr};
  const int status = command->run(context, *parsed);
  context.session.reset();
  return status;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, Console& console) {
  const int status = RunArguments(args, console);
  // A result that never arrived is a failure, whatever the command thought: a script
  // reading nothing would take it for "no differences".
  if (const std::error_code error = console.FinishOutput()) {
    console.Message("standard output: " + platform::NotWrittenText(error));
    return status == kExitOk ? kExitFailed : status;
  }
  return status;
}

}  // namespace cli
