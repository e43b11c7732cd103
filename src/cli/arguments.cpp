/*
 * Turns the words of a command line into global options, the options of one command and its
 * operands. FindCommandName can run first, over the tables of all commands, and its result lets a
 * caller pick the one table that ParseCommandLine checks against. Both split bundled short options
 * before anything else and recognise options through Lookup. ParseCommandLine stops at the first
 * mistake and returns its message; the host, and the choice between port and host, are judged once
 * all words are read.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <stdexcept>

#include "cli/did_you_mean.h"

namespace cli {

// Built on the first call and kept to the end of the program, so pointers into the table stay
// valid. An entry added here needs its own branch in ParseCommandLine; without one it would land
// among the command's own flags or values.
const std::vector<OptionSpec>& GlobalOptionSpecs() {
  static const std::vector<OptionSpec> options = {
      {"--port", "-p", "DEVICE|NUMBER", "the serial device (/dev/ttyUSB0) or its number from orvane ports"},
      {"--host", "-H", "HOST[:PORT]", "the controller on the network (UDP); without a port, 65535"},
      {"--retries", "", "N", "ask again N times when a request gets no answer (default 2; 0: one attempt)"},
      {"--json", "", "", "results as JSON on standard output, failures as {\"error\": {...}}"},
      {"--quiet", "-q", "", "no progress on standard error"},
      {"--debug", "", "", "trace the exchange with the controller on standard error"},
      {"--help", "-h", "", "this help"},
      {"--version", "-V", "", "the version"},
  };
  return options;
}

void CommandArgs::CheckDeclared(const std::string& name) const {
  // Without a table nothing is checked, as in a CommandArgs made by default.
  if (declared_ == nullptr) return;
  for (const OptionSpec& option : *declared_)
    if (name == option.name) return;
  throw std::logic_error("option " + name + " is not declared for this command");
}

bool CommandArgs::Has(const std::string& flag) const {
  CheckDeclared(flag);
  return flags.count(flag) != 0;
}

// An option that was not given reads as an empty string. The parser refuses empty values, so in a
// parsed line empty means absent.
std::string CommandArgs::Value(const std::string& name) const {
  CheckDeclared(name);
  const auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

namespace {

// The option `word` names ("--file", "--file=X", "-p"), or null.
const OptionSpec* Lookup(const std::vector<const std::vector<OptionSpec>*>& tables, const std::string& word) {
  // The part before '=' is compared with the long name, the whole word with the short one:
  // "--file=X" finds "--file", while a short name matches just when it stands alone. The first
  // table with a match wins.
  const std::string name = word.substr(0, word.find('='));
  for (const auto* table : tables) {
    if (table == nullptr) continue;
    for (const OptionSpec& option : *table)
      if (name == option.name || (option.short_name[0] != '\0' && word == option.short_name)) return &option;
  }
  return nullptr;
}

// A lone "-" is no option, so it can stand as an operand, for instance as a file name.
bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// getopt's short forms as separate words: "-p/dev/ttyUSB0" is "-p" "/dev/ttyUSB0", "-qH"
// is "-q" "-H" (a letter that takes a value takes the rest of the word). Words after "--"
// stay as they are; an unknown letter is left in its word, for the caller to refuse.
std::vector<std::string> SplitShortOptions(const std::vector<std::string>& args,
                                           const std::vector<const std::vector<OptionSpec>*>& tables) {
  std::vector<std::string> words;
  bool options_ended = false;
  for (const std::string& a : args) {
    if (a == "--") options_ended = true;
    if (options_ended || a.size() <= 2 || a[0] != '-' || a[1] == '-') {
      words.push_back(a);
      continue;
    }
    std::vector<std::string> split;
    bool known = true;
    // Traced for "-qp3": 'q' is a flag and gives "-q"; 'p' takes a value, gives "-p" and then "3",
    // the rest of the word, and ends the loop.
    for (std::size_t at = 1; at < a.size(); ++at) {
      const OptionSpec* option = Lookup(tables, std::string{'-', a[at]});
      if (option == nullptr) {
        known = false;
        break;
      }
      split.push_back(std::string{'-', a[at]});
      if (option->TakesValue()) {
        if (at + 1 < a.size()) split.push_back(a.substr(at + 1));  // else the next word
        break;
      }
    }
    if (known)
      words.insert(words.end(), split.begin(), split.end());
    else
      words.push_back(a);
  }
  return words;
}

// The part of `word` that names no option: the letter of a bundle ("-x in -qx"), or the word.
std::string UnknownPart(const std::string& word, const std::vector<const std::vector<OptionSpec>*>& tables) {
  if (word.size() <= 2 || word[1] == '-') return word;
  for (std::size_t at = 1; at < word.size(); ++at)
    if (Lookup(tables, std::string{'-', word[at]}) == nullptr)
      return std::string{'-', word[at]} + (word.size() > 2 ? " in " + word : std::string());
  return word;
}

// " (did you mean '--port'?)" for a mistyped option.
std::string NearestOption(const std::string& word, const std::vector<const std::vector<OptionSpec>*>& tables) {
  std::vector<std::string_view> names;
  for (const auto* table : tables)
    if (table != nullptr)
      for (const OptionSpec& option : *table) names.push_back(option.name);
  // The value after '=' is cut off, so that it does not count in the comparison with the names.
  return DidYouMean(word.substr(0, word.find('=')), names);
}

bool ParseRetries(const std::string& text, int& into) {
  // Two digits at most keep std::stoi from overflowing. "10" passes and "11" fails, but `into` is
  // already overwritten then, so a caller must not use it after false.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  into = std::stoi(text);
  return into <= 10;
}

bool ValidIpv4(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  // The `<=` gives a trailing dot its own empty part: in "1.2.3." the last round starts at 6, the
  // size of the text, and fails. Without a trailing dot the last part sets `at` to one past the
  // size, which ends the loop.
  while (at <= text.size()) {
    const std::size_t dot = std::min(text.find('.', at), text.size());
    const std::string part = text.substr(at, dot - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    at = dot + 1;
  }
  return parts == 4;
}

// Why `host` cannot name a controller on the network; empty when it can. Every such
// mistake is a usage error, whatever its kind.
std::string HostProblem(const std::string& host) {
  // Split at the last colon; without one, `name` is the whole text. In "a:b:80" the port is 80 and
  // the name "a:b", which the character check below refuses for its colon.
  const auto colon = host.rfind(':');
  const std::string name = host.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(port) < 1 || std::stol(port) > 65535)
      return "the port after ':' must be a number from 1 to 65535";
  }
  if (name.empty() || name.size() > 253) return "no host name";
  if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") != std::string::npos)
    return "a host name has only letters, digits, '.' and '-'";
  // A name of digits and dots alone is held to be an address, so "10.0" is refused here and not
  // passed on as a host name.
  if (name.find_first_not_of("0123456789.") == std::string::npos && !ValidIpv4(name))
    return "not an IPv4 address (four numbers from 0 to 255)";
  if (name.front() == '.' || name.back() == '.' || name.front() == '-' || name.find("..") != std::string::npos)
    return "not a host name";
  return {};
}

}  // namespace

std::string FindCommandName(const std::vector<std::string>& line,
                            const std::vector<const std::vector<OptionSpec>*>& all_tables) {
  const std::vector<std::string> args = SplitShortOptions(line, all_tables);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") return i + 1 < args.size() ? args[i + 1] : std::string();
    if (!IsOptionWord(a)) return a;
    const OptionSpec* option = Lookup(all_tables, a);
    // Skips the word that is this option's value: "--port 3 read" yields "read" and not "3".
    // "--port=3" carries its value along, so nothing is skipped. An unknown option counts as one
    // without a value.
    if (option && option->TakesValue() && a.find('=') == std::string::npos) ++i;
  }
  return {};
}

std::optional<ParsedLine> ParseCommandLine(const std::vector<std::string>& words,
                                           const std::vector<OptionSpec>* command_options, std::string& error) {
  ParsedLine line{GlobalOptions{}, CommandArgs(command_options)};
  const std::vector<const std::vector<OptionSpec>*> tables = {&GlobalOptionSpecs(), command_options};
  const std::vector<std::string> args = SplitShortOptions(words, tables);
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first plain word becomes the command and the later ones its operands. After "--" this
    // also holds for words that begin with '-'.
    if (options_ended || !IsOptionWord(a)) {
      if (line.global.command.empty())
        line.global.command = a;
      else
        line.args.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    const OptionSpec* option = Lookup(tables, a);
    if (option == nullptr) {
      error = "unknown option " + UnknownPart(a, tables) + NearestOption(a, tables);
      return std::nullopt;
    }
    const auto equals = a.find('=');
    std::string value;
    if (option->TakesValue()) {
      if (equals != std::string::npos && a.rfind("--", 0) == 0)
        value = a.substr(equals + 1);
      else if (i + 1 < args.size())
        value = args[++i];
      // "--file=", an empty next word and a missing next word all end here. A next word is taken
      // as the value whatever it begins with.
      if (value.empty()) {
        error = std::string(option->name) + " needs a value";
        return std::nullopt;
      }
    } else if (equals != std::string::npos) {
      error = std::string(option->name) + " takes no value";
      return std::nullopt;
    }
    // The long name is the key whichever form was typed, so Has and Value must be asked with
    // "--file" and not with a short form. A repeated option keeps its last value.
    const std::string name = option->name;
    GlobalOptions& g = line.global;
    if (name == "--port") {
      g.port = value;
    } else if (name == "--host") {
      g.host = value;
    } else if (name == "--retries") {
      if (!ParseRetries(value, g.retries)) {
        error = "--retries takes a whole number from 0 to 10, not '" + value + "'";
        return std::nullopt;
      }
    } else if (name == "--json") {
      g.json = true;
    } else if (name == "--quiet") {
      g.quiet = true;
    } else if (name == "--debug") {
      g.debug = true;
    } else if (name == "--help") {
      g.help = true;
    } else if (name == "--version") {
      g.version = true;
    } else if (option->TakesValue()) {
      line.args.values[name] = value;
    } else {
      line.args.flags.insert(name);
    }
  }
  if (!line.global.host.empty()) {
    if (const std::string problem = HostProblem(line.global.host); !problem.empty()) {
      error = "--host " + line.global.host + ": " + problem + " (HOST or HOST:PORT)";
      return std::nullopt;
    }
  }
  if (!line.global.port.empty() && !line.global.host.empty()) {
    error = "give --port or --host, not both";
    return std::nullopt;
  }
  return line;
}

std::string OptionsHelp(const std::vector<OptionSpec>& options) {
  constexpr std::size_t kHelpColumn = 28;
  std::string text;
  for (const OptionSpec& option : options) {
    std::string head = "  ";
    head += option.short_name[0] != '\0' ? std::string(option.short_name) + ", " : "    ";
    head += option.name;
    if (option.TakesValue()) head += std::string(" ") + option.value;
    // Heads of up to 26 characters are padded to column 28, which leaves at least two blanks. "
    // -p, --port DEVICE|NUMBER" has exactly 26 and still shares the line; a longer head puts its
    // help on the next line.
    head += head.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - head.size(), ' ')
                                           : "\n" + std::string(kHelpColumn, ' ');
    std::string help = option.help;
    // Indents the further lines of a help text. The search goes on behind the 28 blanks just
    // inserted.
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1 + kHelpColumn))
      help.insert(at + 1, std::string(kHelpColumn, ' '));
    text += head + help + "\n";
  }
  return text;
}

}  // namespace cli
