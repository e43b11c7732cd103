#pragma once
// The user's folders after the XDG base directory rules: the variable when it holds an
// absolute path (relative ones are to be ignored), else the usual place below the home
// folder ($HOME, or the password database's when HOME is unset or empty).
#include <filesystem>

namespace platform {

enum class UserFolder {
  kConfig,  // $XDG_CONFIG_HOME, ~/.config
  kData,    // $XDG_DATA_HOME, ~/.local/share
};

// Empty when no home folder can be found either.
std::filesystem::path UserFolderPath(UserFolder which);

}  // namespace platform
