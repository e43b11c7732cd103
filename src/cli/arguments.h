#pragma once
// The command line of orvane. Every option is declared once, in a table (name, value,
// help); the parser, the help text and the manual page's option lists are made from these
// tables. Every option may stand anywhere before "--", before or after the command's name.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

struct OptionSpec {
  const char* name;        // "--file"
  const char* short_name;  // "-p", or "" for none
  const char* value;       // "FILE" for an option with a value, "" for a flag
  const char* help;        // one or more lines, without indentation

  bool TakesValue() const { return value[0] != '\0'; }
};

// The options every command takes.
const std::vector<OptionSpec>& GlobalOptionSpecs();

struct GlobalOptions {
  std::string port;
  std::string host;
  int retries = 2;  // times a read or block write is sent again when its reply does not come
  bool debug = false;
  bool json = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
  std::string command;
};

// A command's own flags, valued options and operands. Asking for an option the command
// does not declare is a programming error: it throws, so a misspelt name cannot read false.
class CommandArgs {
 public:
  CommandArgs() = default;
  explicit CommandArgs(const std::vector<OptionSpec>* declared) : declared_(declared) {}

  bool Has(const std::string& flag) const;
  std::string Value(const std::string& name) const;

  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  std::vector<std::string> operands;

 private:
  void CheckDeclared(const std::string& name) const;
  const std::vector<OptionSpec>* declared_ = nullptr;
};

struct ParsedLine {
  GlobalOptions global;
  CommandArgs args;
};

// Finds the command's name (the first word that is not an option or an option's value);
// empty when there is none.
std::string FindCommandName(const std::vector<std::string>& args,
                            const std::vector<const std::vector<OptionSpec>*>& all_tables);

// Parses the whole line against the global options and the command's own; nullopt with
// `error` set on an unknown option, a missing or bad value. `command_options` may be null
// (no command, or one not known).
std::optional<ParsedLine> ParseCommandLine(const std::vector<std::string>& args,
                                           const std::vector<OptionSpec>* command_options, std::string& error);

// "  -p, --port DEVICE    help..." lines for a help text.
std::string OptionsHelp(const std::vector<OptionSpec>& options);

}  // namespace cli
