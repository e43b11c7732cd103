/*
 * Sorts the program's arguments into a start request, or into help, version or a usage error that
 * ends the parse at once. ParseCommandLine walks the arguments in order, only recognising those
 * that are read elsewhere and refusing double-dash options it does not know. The save-tabs options
 * are stepped over in that walk and then parsed from the full list by ParseSaveTabsOptions.
 */
#include "app/command_line.h"

#include <string_view>

namespace app {
namespace {

// substr stops at the end of a short string, so an argument shorter than the prefix simply
// compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool ContainsIgnoreCase(std::string_view s, std::string_view part) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  // Adding on the left instead of subtracting on the right keeps the unsigned sizes from wrapping
  // when the part is longer than the string.
  for (std::size_t at = 0; at + part.size() <= s.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < part.size() && same; ++i) same = lower(s[at + i]) == lower(part[i]);
    if (same) return true;
  }
  return false;
}

bool EndsWithIgnoreCase(std::string_view s, std::string_view end) {
  // The size test must come first, as the subtraction would wrap. The tail is exactly as long as
  // the wanted end, so "contains" can only mean "equals" here.
  return s.size() >= end.size() && ContainsIgnoreCase(s.substr(s.size() - end.size()), end);
}

// "--name" or "--name=value".
bool IsOption(std::string_view arg, std::string_view name) {
  // The '=' test keeps names with a common start apart: "--save-tabs-timeout=5" is not
  // "--save-tabs", since '-' follows the name there.
  return arg == name || (StartsWith(arg, name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// Options that QGuiApplication and QApplication take themselves; Qt accepts them with one
// dash or two.
constexpr std::string_view kQtOptions[] = {
    "--platform", "--platformpluginpath", "--platformtheme", "--plugin", "--qwindowgeometry",
    "--qwindowicon", "--qwindowtitle", "--reverse", "--session", "--style", "--stylesheet",
    "--widgetcount", "--display", "--geometry", "--qmljsdebugger", "--nograb", "--dograb",
};

}  // namespace

// The first deciding argument wins: "--help --bogus" shows the help, while "--bogus --help" is a
// usage error.
StartRequest ParseCommandLine(const std::vector<std::string>& args) {
  StartRequest request;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") return {StartRequest::Action::kHelp, {}, {}, {}};
    if (arg == "--version") return {StartRequest::Action::kVersion, {}, {}, {}};
    // "ip=" may stand behind any switch character ("/ip=", "--ip="), as the option reader
    // finds it.
    if (ContainsIgnoreCase(arg, "ip=")) continue;
    // The dash test leaves something like "-x.json" to the option checks below.
    if (!StartsWith(arg, "-") && EndsWithIgnoreCase(arg, ".json")) {
      if (!request.configuration_file.empty())
        return {StartRequest::Action::kUsageError, "one configuration file at a time: " + std::string(arg), {}, {}};
      request.configuration_file = std::string(arg);
      continue;
    }
    if (arg == "--save-tabs" || arg == "--save-tabs-timeout") {
      // Without this step a value such as "out.json" would be taken for the configuration file.
      ++i;  // its value
      continue;
    }
    // Plain words and single-dash arguments pass without complaint, so the value in "--platform
    // offscreen" is accepted as well.
    if (!StartsWith(arg, "--") || IsOption(arg, "--save-tabs") || IsOption(arg, "--save-tabs-timeout")) continue;
    bool qt = false;
    for (std::string_view option : kQtOptions) qt = qt || IsOption(arg, option);
    if (!qt) return {StartRequest::Action::kUsageError, "unknown option " + std::string(arg), {}, {}};
  }
  SaveTabsRequest save_tabs = ParseSaveTabsOptions(args);
  if (!save_tabs.error.empty()) return {StartRequest::Action::kUsageError, save_tabs.error, {}, {}};
  request.save_tabs = save_tabs.options;
  return request;
}

std::string UsageText() {
  return "Usage: orvane-utility [ip=HOST[:PORT]] [/debug] [--save-tabs DIR [--save-tabs-timeout SECONDS]] [FILE.json]\n"
         "       orvane-utility --help | --version\n"
         "\n"
         "Configuration utility for the ORVANE room controller.\n"
         "\n"
         "  ip=HOST[:PORT]        connect to the controller over the network at start\n"
         "                        (HOST is a name or an IPv4 address; PORT 1-65535, default 65535)\n"
         "  /debug                print the debug trace on standard error\n"
         "  FILE.json             open a configuration file and edit it without a controller\n"
         "  --save-tabs DIR       once connected, save a picture of each visible tab into DIR and quit\n"
         "  --save-tabs-timeout SECONDS\n"
         "                        give up waiting for the connection after SECONDS (default 20)\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "Environment:\n"
         "  ORVANE_SERIAL_PORTS   colon-separated list of serial devices searched instead of every\n"
         "                        serial port, e.g. /dev/ttyUSB0. Each device named is opened and\n"
         "                        written to: name only the controller's adapter.\n";
}

}  // namespace app
