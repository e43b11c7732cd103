#pragma once
// The command line of orvane: options that hold for every command (anywhere before
// "--"), the command's name, and the command's own flags, valued options and operands.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cli {

struct GlobalOptions {
  std::string port;
  std::string host;
  int retries = 2;  // times a read or block write is sent again when its reply does not come
  bool debug = false;
  bool json = false;
  bool help = false;
  bool version = false;
  std::string command;
  std::vector<std::string> rest;  // after the command's name
};

// nullopt with `error` set on a bad global option.
std::optional<GlobalOptions> ParseGlobalOptions(const std::vector<std::string>& args, std::string& error);

struct CommandArgs {
  std::set<std::string> flags;
  std::map<std::string, std::string> values;
  std::vector<std::string> operands;

  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  std::string Value(const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  }
};

// Parses a command's arguments against the flags and valued options it accepts ("--file"
// takes "--file X" and "--file=X"); "--" ends the options. nullopt with `error` set on an
// unknown option or a missing value.
std::optional<CommandArgs> ParseCommandArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
                                            const std::set<std::string>& valued, std::string& error);

}  // namespace cli
