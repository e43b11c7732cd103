#pragma once
// "--save-tabs DIR [--save-tabs-timeout SECONDS]": once connected, save a picture of each
// visible tab into DIR and quit. Used to look at the window where there is no display.
#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr int kDefaultSaveTabsTimeoutSeconds = 20;

struct SaveTabsOptions {
  std::string folder;
  int timeout_seconds = kDefaultSaveTabsTimeoutSeconds;
};

struct SaveTabsRequest {
  std::optional<SaveTabsOptions> options;  // none: the option was not given
  std::string error;                       // not empty: the arguments are unusable
};

// Reads the options from the program's arguments (argv[0] included and skipped). Each
// takes its value as the next argument or after "=".
SaveTabsRequest ParseSaveTabsOptions(const std::vector<std::string>& args);

}  // namespace app
