/*
 * Reads and stores the folder of the last protocol file by passing its value name to the shared
 * remembered-folder functions.
 */
#include "projector/projector_folder.h"

#include "registry/remembered_folder.h"

namespace projector {

std::string ReadProjectorFolder(const std::filesystem::path& store) {
  return registry::ReadRememberedFolder(store, kProjectorFolderValue);
}

bool RememberProjectorFolder(const std::filesystem::path& store, const std::filesystem::path& file) {
  return registry::RememberFolderOf(store, kProjectorFolderValue, file);
}

}  // namespace projector
