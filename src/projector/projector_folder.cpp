#include "projector/projector_folder.h"

#include <cstdlib>
#include <system_error>

#include "platform/language_texts.h"
#include "registry/registry_func.h"

namespace projector {

namespace {
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? std::string(home) : std::string();
}
}  // namespace

std::string ReadProjectorFolder(const std::filesystem::path& store) {
  CRegistryFunc registry(1, store);
  std::string folder;
  if (registry.Open(platform::kLanguageRegistryKey)) registry.ReadString(kProjectorFolderValue, folder);
  registry.Close();
  std::error_code error;
  if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
  return HomeFolder();
}

bool RememberProjectorFolder(const std::filesystem::path& store, const std::filesystem::path& file) {
  const std::string folder = file.parent_path().string();
  if (folder.empty()) return false;
  CRegistryFunc registry(0, store);
  bool saved = false;
  if (registry.Create(platform::kLanguageRegistryKey)) {
    saved = registry.WriteString(kProjectorFolderValue, folder) == 1;
    registry.Flush();
  }
  registry.Close();
  return saved;
}

}  // namespace projector
