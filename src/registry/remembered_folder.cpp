/*
 * Reads and stores a folder path under a value name the caller picks, each call through its own
 * short-lived registry object; when no usable folder is stored, reading falls back to HOME, or to
 * an empty string if that is unset.
 */
#include "registry/remembered_folder.h"

#include <cstdlib>
#include <system_error>

#include "registry/registry_func.h"
#include "registry/remembered_language.h"

namespace registry {

namespace {
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? std::string(home) : std::string();
}
}  // namespace

std::string ReadRememberedFolder(const std::filesystem::path& store, std::string_view value) {
  CRegistryFunc registry(1, store);
  std::string folder;
  if (registry.Open(kUtilityKey)) registry.ReadString(value, folder);
  registry.Close();
  std::error_code error;
  // The error_code form doesn't throw on a failed check; such a folder counts as gone.
  if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
  return HomeFolder();
}

bool RememberFolderOf(const std::filesystem::path& store, std::string_view value, const std::filesystem::path& file) {
  const std::string folder = file.parent_path().string();
  // A bare file name has no parent path, so nothing is stored.
  if (folder.empty()) return false;
  CRegistryFunc registry(0, store);
  bool saved = false;
  if (registry.Create(kUtilityKey)) {
    saved = registry.WriteString(value, folder) == 1;
    registry.Flush();
  }
  registry.Close();
  return saved;
}

}  // namespace registry
