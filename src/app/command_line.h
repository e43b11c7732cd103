#pragma once
// The utility's command line as a whole: what main() does before any window exists.
// "ip=" and "/debug" are read where they are used (platform/options.h); here they only
// have to be recognised, so that a mistyped "--option" is refused instead of ignored.
#include <optional>
#include <string>
#include <vector>

#include "app/save_tabs_options.h"

namespace app {

struct StartRequest {
  enum class Action {
    kRun,         // open the window
    kHelp,        // print the usage on standard output, exit 0
    kVersion,     // print the version on standard output, exit 0
    kUsageError,  // print `error` and the usage on standard error, exit 2
  };
  Action action = Action::kRun;
  std::string error;
  std::optional<SaveTabsOptions> save_tabs;
  std::string configuration_file;  // FILE.json to open at start, edited with no controller
};

// Reads the program's arguments (argv[0] included and skipped). An argument ending in
// ".json" is a configuration file to open; one at most. Qt's own options
// ("-platform offscreen", "--style=fusion") are left to Qt.
StartRequest ParseCommandLine(const std::vector<std::string>& args);

// The usage text, ending with a line break.
std::string UsageText();

}  // namespace app
