/*
 * Turns the words of a command line into one run of a command and an exit status. RunCommandLine
 * passes them to RunArguments, which finds the command in a table, parses its options, sets up the
 * console and calls the command's function with a Context; RunCommandLine then checks that the
 * output arrived. The help, the shell completion and the suggestions for a mistyped name come from
 * the same table, so a new entry shows up in them too. A command that needs the controller calls
 * Context::Connect, which keeps one session until the command returns.
 */
#include "cli/commands.h"

#include <algorithm>

#include "cli/did_you_mean.h"
#include "cli/exit_status.h"
#include "config/setting_names.h"
#include "orvane_version.h"
#include "cli/interrupt.h"
#include "platform/atomic_file.h"
#include "platform/options.h"


namespace cli {

namespace {

// Ends both the general help and the help of a single command. The numbers are plain text, not
// taken from the constants in exit_status.h, so the two must be changed together.
constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  success\n"
    "  1  the controller did not answer, or an operation failed\n"
    "  2  usage error\n"
    "  3  a file that cannot be read or is not valid\n"
    "  4  written, but the read-back did not match\n"
    "  130  stopped by Ctrl-C (SIGINT); 143 by SIGTERM; 129 by SIGHUP\n";

constexpr const char* kEnvironmentHelp =
    "Environment:\n"
    "  ORVANE_SERIAL_PORTS  the serial devices to list and search, separated by colons\n"
    "  XDG_DATA_HOME        automatic backups go to $XDG_DATA_HOME/orvane/backups\n"
    "                       (default ~/.local/share/orvane/backups)\n";

}  // namespace

// The table is built on the first call and then stays unchanged until the process ends.
// FindCommand and RunArguments hand out or keep pointers into it, which works only because the
// entries never move. Its order is the order of the help listing and of the completion words.
const std::vector<Command>& Commands() {
  // An entry gives the name, the usage line, the one-line summary for the general help, the long
  // help, the command's own options and the function to run. The usage line repeats the name,
  // because the help prints it without adding the name. In an option, the third text names its
  // value, as FILE does for --file, and is empty for a switch such as --force.
  static const std::vector<Command> commands = {
      {"ports", "ports [--probe]", "list the serial ports; --probe asks them all for a controller",
       "Lists every serial port with its number (what --port takes), its device, its stable\n"
       "/dev/serial/by-id name, its driver and, for USB adapters, the vendor and product ids,\n"
       "maker, product and serial number, and whether it is free, in use or not permitted.\n"
       "The kernel console is listed only when ORVANE_SERIAL_PORTS names it, and never opened.\n"
       "ORVANE_SERIAL_PORTS (device paths separated by colons) replaces the list, as for the\n"
       "search. JSON: a list of ports.\n",
       {{"--probe", "", "",
         "ask every free port for a controller at the same time (about a second) and tell\n"
         "which answered, with its firmware version, and why each other port did not;\n"
         "exits 1 when no controller answered"}},
       RunPorts},
      {"scan", "scan [NETWORK/BITS | ADDRESS]... [--serial] [--port-number P] [--max N]",
       "find the controllers on networks (and serial ports)",
       "Asks every address of the given networks for a controller, about one request a\n"
       "millisecond, and lists those that answer: address, MAC, projector name, firmware,\n"
       "fixed or automatic addressing, state and unique index, sorted by address. Each\n"
       "controller is read once and then told that we leave, so it keeps no connection slot;\n"
       "one that refuses (another program is connected) is listed as busy. Nothing is written.\n"
       "Without a network, the IPv4 networks of this machine's interfaces that are up. Exits\n"
       "1 when no controller answered. JSON: a list of objects: address, mac, name, index,\n"
       "firmware, dhcp, state.\n",
       {{"--serial", "", "", "ask the serial ports too (as ports --probe)"},
        {"--port-number", "", "P", "the controllers' UDP port (default 65535)"},
        {"--max", "", "N", "scan networks of up to N addresses (default 1024)"}},
       RunScan},
      {"info", "info", "the controller's firmware version, status and addresses in use",
       "Shows the firmware version, the status bytes and the network addresses the controller\n"
       "uses now (with automatic addressing, those it was given).\n",
       {},
       RunInfo},
      {"read", "read [--file FILE]", "every named setting and its value",
       "Prints every named setting of the controller as NAME=VALUE, one a line (the form set\n"
       "takes). With --json, a configuration file (as backup writes) that restore and diff\n"
       "take: numbers as numbers, yes/no settings as true/false, the rest as texts.\n",
       {{"--file", "", "FILE", "read a saved configuration file instead of a controller"}},
       RunRead},
      {"get", "get NAME... [--file FILE]", "the values of the named settings",
       "Prints the value of each named setting, one a line in the order given (JSON: an\n"
       "object of names and typed values).\n",
       {{"--file", "", "FILE", "read a saved configuration file instead of a controller"}},
       RunGet},
      {"set", "set NAME=VALUE... [--file FILE] [--force]", "change settings; written, acknowledged and read back",
       "Checks every value first; then writes the changed settings to the controller, waits for\n"
       "each write's acknowledgement, reads the configuration back and compares (exit 4 when\n"
       "the controller shows something else). Network settings that would cut the controller\n"
       "off its network (a broadcast or multicast MAC, an address or gateway 0.0.0.0 or\n"
       "255.255.255.255, a mask that is not contiguous, a gateway outside the subnet) are\n"
       "refused with the reason (exit 2) unless --force.\n",
       {{"--file", "", "FILE",
         "change a saved configuration file instead (offline editing); a partial\n"
         "profile keeps naming just its settings, plus these"},
        {"--force", "", "", "store network settings that would cut the controller off"}},
       RunSet},
      {"backup", "backup FILE", "save the controller's configuration to a file",
       "Reads the controller and saves every setting and its whole configuration memory as a\n"
       "configuration file (JSON). The file is written whole or not at all; - is standard\n"
       "output.\n",
       {},
       RunBackup},
      {"restore", "restore FILE [--dry-run] [--with-mac] [--with-identity] [--force]",
       "write a configuration file or partial profile to the controller",
       "Puts back every byte of FILE's configuration memory, the bytes no setting shows\n"
       "included (a partial profile: only the settings it names), then reads back and\n"
       "verifies (exit 4 when the controller shows something else). The controller's MAC\n"
       "address is kept unless --with-mac; for a file from another controller (or one that\n"
       "names none), its network identity (fixed addresses, unique index) is kept too unless\n"
       "--with-identity. Network settings that would cut the controller off are refused\n"
       "(exit 2), as set refuses them, unless --force.\n",
       {{"--dry-run", "", "", "only show what would be written"},
        {"--with-mac", "", "", "write the file's MAC address too"},
        {"--with-identity", "", "", "write the file's network identity too"},
        {"--force", "", "", "write network settings that would cut the controller off"}},
       RunRestore},
      {"diff", "diff FILE [FILE2] [--exit-code]", "compare a file with the controller, or two files",
       "Prints each setting that differs as NAME: LEFT -> RIGHT, where LEFT is the controller\n"
       "(or FILE when FILE2 is given) and RIGHT the last file. A partial profile, on either\n"
       "side, is compared only in the settings it names. No controller is needed for two\n"
       "files.\n",
       {{"--file", "", "FILE", "the left-hand file (as FILE with FILE2)"},
        {"--exit-code", "", "", "exit 1 when they differ, 0 when they do not"}},
       RunDiff},
      {"report", "report FILE [--format pdf|html] [--language NAME] [--file CONFIG]",
       "write a commissioning report (PDF or HTML) of the controller or a file",
       "Writes what was set, for the client of a room: the projector's name and unique index,\n"
       "the date and time, this program's version and a fingerprint of the configuration (the\n"
       "start of the SHA-256 of its image, so a later report shows whether anything changed);\n"
       "the controller's identity (MAC address, the addresses in use, firmware version, where\n"
       "it was read and whether two reads agreed); and every setting under its page's labels,\n"
       "with its value as the page shows it. Values outside their range are marked. FILE.pdf\n"
       "is laid out by orvane-report-pdf (package orvane-utility, found beside orvane; exit 1\n"
       "without it); FILE.html is one self-contained page; - writes the HTML to standard\n"
       "output.\n",
       {{"--format", "", "FORMAT", "pdf or html (default: from FILE's extension)"},
        {"--language", "", "NAME", "a language file's name, such as English (default: the window's\nremembered language, Korean)"},
        {"--file", "", "CONFIG", "report on a saved configuration file instead of a controller"}},
       RunReport},
      {"projector", "projector import|export FILE", "the projector's RS-232 command set from or to a protocol file",
       "import FILE: names the projector after the file and writes its line settings and eight\n"
       "commands to the controller, in the order the window's projector page writes them, then\n"
       "reads back and verifies. Only while the projector is controlled by RS-232 commands.\n"
       "export FILE: saves the controller's line settings and commands as a protocol file\n"
       "(other sections and keys of an existing file are kept).\n",
       {},
       RunProjector},
      {"run", "run FUNCTION", "run a projector function on the controller",
       "Has the controller run one of its projector functions, as the window's test buttons do:\n"
       "  power-on, power-off, input-1, input-2, input-3, input-4, video-cut, video-show\n",
       {},
       RunFunction},
      {"flash", "flash FILE [--force] [--no-backup]", "upload firmware through the boot loader (serial only)",
       "Checks the firmware file, reads the controller and keeps an automatic backup of its\n"
       "settings, then uploads the file through the controller's boot loader over the serial\n"
       "port, with a progress bar on a terminal. Ctrl-C, SIGTERM or SIGHUP stop the upload\n"
       "(the controller then waits in its boot loader; the command that finishes it is told).\n",
       {{"--force", "", "", "with --port: skip reading the controller, for one left in its boot loader"},
        {"--no-backup", "", "", "go on without the automatic backup (when it cannot be written)"}},
       RunFlash},
      {"factory-reset", "factory-reset [--yes] [--no-backup]", "restore the controller's factory settings",
       "Keeps an automatic backup of the controller's settings, then asks before restoring its\n"
       "factory settings.\n",
       {{"--yes", "", "", "do not ask (for scripts; without a terminal the question cannot be asked)"},
        {"--no-backup", "", "", "go on without the automatic backup (when it cannot be written)"}},
       RunFactoryReset},
  };
  return commands;
}

// An exact match, capitals included. "help" and "__complete" are not in the table, so they give
// nullptr here and RunArguments treats them itself.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}

std::string VersionText() { return std::string("orvane ") + ORVANE_VERSION + "\n"; }

std::string ToolHelp() {
  std::string text =
      "Usage: orvane [OPTION]... COMMAND [ARGS]...\n"
      "\n"
      "Configures the room controller from the command line, on the same core as the\n"
      "window (orvane-utility): for scripts and for setting up many rooms. Options may stand\n"
      "before or after the command; -- ends them. With neither --port nor --host, the serial\n"
      "ports are searched (ORVANE_SERIAL_PORTS limits the search).\n"
      "\n"
      "Commands:\n";
  for (const Command& command : Commands()) {
    std::string line = std::string("  ") + command.synopsis;
    // Summaries start after 40 characters. "  ports [--probe]" has 17 and gets 23 spaces; the line
    // for set comes to 43, so its summary goes on the next line behind 40 spaces. A length of
    // exactly 40 wraps too, as no gap would be left.
    line += line.size() < 40 ? std::string(40 - line.size(), ' ') : std::string("\n") + std::string(40, ' ');
    text += line + command.summary + "\n";
  }
  text += "\nOptions (for every command):\n" + OptionsHelp(GlobalOptionSpecs()) + "\n" + kEnvironmentHelp + "\n";
  return text + kExitStatusHelp;
}

std::string CommandHelp(const Command& command) {
  std::string text = std::string("Usage: orvane [OPTION]... ") + command.synopsis + "\n\n" + command.help + "\n";
  if (!command.options.empty()) text += "Options:\n" + OptionsHelp(command.options) + "\n";
  text += "Options for every command:\n" + OptionsHelp(GlobalOptionSpecs()) + "\n";
  return text + kExitStatusHelp;
}

// Commands call this when they need the controller. A second call returns at once with the open
// session. A session exists afterwards only if the status is kExitOk, so callers may dereference
// it then and not otherwise.
int Context::Connect() {
  if (session) return kExitOk;
  session = std::make_unique<Session>(console);
  const int status = session->Connect(Where());
  // Without the reset, a later call would take the failed session for an open one and report
  // success.
  if (status != kExitOk) session.reset();
  return status;
}

// Turns the outcome of one request into a message and an exit status; what opens the message, so
// the user sees which step it concerns. kAcknowledged is the one outcome that prints nothing.
int ReportAck(Console& console, Ack ack, const std::string& what) {
  switch (ack) {
    case Ack::kAcknowledged: return kExitOk;
    case Ack::kReleased:
      console.Message(what + ": the controller took it without an answer; nothing confirms it");
      return kExitOk;
    case Ack::kInterrupted: console.Message(what + ": stopped"); return kExitFailed;
    case Ack::kNotSent: console.Message(what + ": could not be sent (the link is closed)"); return kExitFailed;
    // Leaves the switch for the message after it. With no default label, compilers can warn when a
    // new Ack value is not handled here.
    case Ack::kNoAnswer: break;
  }
  console.Message(what + ": the controller did not acknowledge");
  return kExitFailed;
}

namespace {

// command is null when the error belongs to no known command, and the hint then names the general
// help: an error in set points to 'orvane set --help', an unknown command to 'orvane --help'.
int UsageError(Console& console, const std::string& error, const Command* command) {
  const std::string about = command ? std::string(command->name) + " --help" : "--help";
  console.Message((command ? std::string(command->name) + ": " : std::string()) + Printable(error) + "\nTry 'orvane " + about +
                  "'.");
  return kExitUsage;
}

// The words the bash completion offers, from the same tables as the parser:
//   __complete commands | options [COMMAND] | valued | settings | values NAME
int ListCompletions(const std::vector<std::string>& args, Console& console) {
  // args[0] is __complete itself, args[1] the kind of words and args[2] what they are about. A
  // missing kind is left empty and ends in the usage message below.
  const std::string kind = args.size() > 1 ? args[1] : "";
  std::string words;
  // The parentheses are needed: += groups from the right, so without them the newline would be
  // added to word, a string_view, which has no such operation.
  const auto add = [&words](std::string_view word) { (words += word) += "\n"; };
  const auto add_options = [&add](const std::vector<OptionSpec>& options) {
    for (const OptionSpec& option : options) {
      add(option.name);
      // An empty short name means the option has none; adding it would put an empty line among the
      // words.
      if (option.short_name[0] != '\0') add(option.short_name);
    }
  };
  if (kind == "commands") {
    for (const Command& command : Commands()) add(command.name);
    add("help");
  } else if (kind == "options") {
    add_options(GlobalOptionSpecs());
    if (const Command* command = args.size() > 2 ? FindCommand(args[2]) : nullptr) add_options(command->options);
  } else if (kind == "valued") {
    // The options that are followed by a value, over the whole table at once. One that several
    // commands share, such as --file, is printed once for each of them.
    const auto add_valued = [&add](const std::vector<OptionSpec>& options) {
      for (const OptionSpec& option : options) {
        if (!option.TakesValue()) continue;
        add(option.name);
        if (option.short_name[0] != '\0') add(option.short_name);
      }
    };
    add_valued(GlobalOptionSpecs());
    for (const Command& command : Commands()) add_valued(command.options);
  } else if (kind == "settings") {
    for (const config::Setting& setting : config::AllSettings()) add(setting.name);
  } else if (kind == "values") {
    // What a setting takes where the words are few: its choices, or true and false.
    const config::Setting* setting = args.size() > 2 ? config::FindSetting(args[2]) : nullptr;
    if (setting != nullptr && setting->kind == config::Kind::kBool) {
      add("true");
      add("false");
    } else if (setting != nullptr) {
      // A setting without choices, or a name that no setting has, leaves the list empty; the
      // status is still kExitOk.
      for (const config::Choice& choice : setting->choices) add(choice.text);
    }
  } else {
    console.Message("__complete commands | options [COMMAND] | valued | settings | values NAME");
    return kExitUsage;
  }
  console.Text(words);
  return kExitOk;
}

// Works in two passes, since options may stand before the command: the first finds the command's
// name, the second parses the line with that command's options. The console is then set up before
// anything is printed; --version, help and an unknown command are settled next, and only after
// them does a command run.
int RunArguments(const std::vector<std::string>& args, Console& console) {
  // Taken before the lookup below, which would refuse __complete as an unknown command, since it
  // is not in the table.
  if (!args.empty() && args.front() == "__complete") return ListCompletions(args, console);
  // The options of the whole table are needed while the command is still unknown. In "orvane
  // --file room.json get NAME" they show that --file takes a value, so room.json is not mistaken
  // for the command.
  std::vector<const std::vector<OptionSpec>*> all_tables{&GlobalOptionSpecs()};
  for (const Command& command : Commands()) all_tables.push_back(&command.options);
  const std::string name = FindCommandName(args, all_tables);
  const Command* command = FindCommand(name);
  // "help COMMAND" reads the next word as the command it is about.
  const bool help_command = name == "help";
  std::string error;
  const auto line = ParseCommandLine(args, command ? &command->options : nullptr, error);
  // The error object needs --json even when the rest of the line is wrong.
  console.SetJson(std::find(args.begin(), args.end(), "--json") != args.end());
  if (!line) return UsageError(console, error, command);
  const GlobalOptions& global = line->global;
  console.SetJson(global.json);
  console.SetQuiet(global.quiet);
  // The trace channels read the process's options: only --debug may turn them on.
  const char* debug_args[] = {"orvane", "/debug"};
  // The array holds both words either way and the count decides: 2 makes /debug visible, 1 leaves
  // only the program's name.
  platform::SetCommandLine(global.debug ? 2 : 1, debug_args);

  // Comes before the command is checked, so on a line that parses, --version is answered even
  // beside an unknown command.
  if (global.version) {
    console.Text(VersionText());
    return kExitOk;
  }
  // Covers "help", "help COMMAND" and --help without a command. "help" with a word that names no
  // command prints the general help and still exits 0.
  if (global.command.empty() || help_command) {
    if (global.command.empty() && !global.help) return UsageError(console, "no command given", nullptr);
    const Command* about = line->args.operands.empty() ? nullptr : FindCommand(line->args.operands.front());
    console.Text(about ? CommandHelp(*about) : ToolHelp());
    return kExitOk;
  }
  if (command == nullptr) {
    std::vector<std::string_view> names{"help"};
    for (const Command& known : Commands()) names.push_back(known.name);
    return UsageError(console, "unknown command '" + global.command + "'" + DidYouMean(global.command, names), nullptr);
  }
  // Prints the help without running the command, so no controller is needed for it.
  if (global.help) {
    console.Text(CommandHelp(*command));
    return kExitOk;
  }
  // The session starts out null: no link is opened unless the command calls Connect, so one that
  // works on files alone needs no controller.
  Context context{console, global, nullptr};
  const int status = command->run(context, line->args);
  context.session.reset();
  return status;
}

}  // namespace

// A signal overrides the status the command returned: scan, for one, returns just kExitFailed when
// stopped, and InterruptedExitStatus supplies the signal's own code. Standard error is checked
// before FinishOutput, because that call completes the result and a reason found later could no
// longer go into it.
int RunCommandLine(const std::vector<std::string>& args, Console& console) {
  int status = InterruptedExitStatus(RunArguments(args, console));
  // A message or progress that never arrived is a failure too; the reason can still go in
  // a JSON result's error object.
  if (const std::error_code error = console.ErrorOutputFailure(); error && status == kExitOk) {
    // Replaces only a success; a status that already tells of a failure is more exact and is kept,
    // here and for standard output below.
    status = kExitFailed;
    console.Message("standard error: " + platform::NotWrittenText(error));
  }
  // A result that never arrived is a failure, whatever the command thought: a script
  // reading nothing would take it for "no differences".
  if (const std::error_code error = console.FinishOutput(status)) {
    console.Message("standard output: " + platform::NotWrittenText(error));
    return status == kExitOk ? kExitFailed : status;
  }
  return status;
}

}  // namespace cli
