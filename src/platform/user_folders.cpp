/*
 * Finds the config or data folder in steps, each used only when the one before gives nothing
 * usable: the XDG variable, HOME, then the password entry of the real user id.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::filesystem::path UserFolderPath(UserFolder which) {
  const char* xdg = std::getenv(which == UserFolder::kConfig ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
  // An empty value fails this test as well.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] == '\0') return {};
  return std::filesystem::path(home) / (which == UserFolder::kConfig ? ".config" : ".local/share");
}

}  // namespace platform
