#include "cli/arguments.h"

namespace cli {

std::optional<GlobalOptions> ParseGlobalOptions(const std::vector<std::string>& args, std::string& error) {
  GlobalOptions options;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](const std::string& name, std::string& into) -> bool {
      const std::string with_equals = name + "=";
      if (a.rfind(with_equals, 0) == 0) {
        into = a.substr(with_equals.size());
      } else if (i + 1 < args.size()) {
        into = args[++i];
      } else {
        error = a + " needs a value";
        return false;
      }
      if (into.empty()) {
        error = a + " needs a value";
        return false;
      }
      return true;
    };
    const auto named = [&a](const char* short_name, const char* long_name) {
      const std::string long_text(long_name);
      return a == short_name || a == long_text || a.rfind(long_text + "=", 0) == 0;
    };
    if (options_ended) {
      options.rest.push_back(a);
    } else if (a == "--") {
      options_ended = true;
      if (!options.command.empty()) options.rest.push_back(a);
    } else if (named("-p", "--port")) {
      if (!value("--port", options.port)) return std::nullopt;
    } else if (named("-H", "--host")) {
      if (!value("--host", options.host)) return std::nullopt;
    } else if (named("--retries", "--retries")) {
      std::string text;
      if (!value("--retries", text)) return std::nullopt;
      if (text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
        error = "--retries takes a number from 0 to 99: " + text;
        return std::nullopt;
      }
      options.retries = std::stoi(text);
    } else if (a == "--debug") {
      options.debug = true;
    } else if (a == "--json") {
      options.json = true;
    } else if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (a == "-V" || a == "--version") {
      options.version = true;
    } else if (options.command.empty()) {
      if (a.size() > 1 && a[0] == '-') {
        error = "unknown option " + a;
        return std::nullopt;
      }
      options.command = a;
    } else {
      options.rest.push_back(a);
    }
  }
  if (!options.port.empty() && !options.host.empty()) {
    error = "give --port or --host, not both";
    return std::nullopt;
  }
  return options;
}

std::optional<CommandArgs> ParseCommandArgs(const std::vector<std::string>& args, const std::set<std::string>& flags,
                                            const std::set<std::string>& valued, std::string& error) {
  CommandArgs parsed;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_ended || a.size() < 2 || a[0] != '-') {
      parsed.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options_ended = true;
      continue;
    }
    if (flags.count(a)) {
      parsed.flags.insert(a);
      continue;
    }
    const auto equals = a.find('=');
    const std::string name = a.substr(0, equals);
    if (!valued.count(name)) {
      error = "unknown option " + a;
      return std::nullopt;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = a.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (value.empty()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    parsed.values[name] = value;
  }
  return parsed;
}

}  // namespace cli
