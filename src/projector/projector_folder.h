#pragma once
// The folder the last protocol file was chosen in, kept in the settings store beside the
// language, so the next open dialog starts there.
#include <filesystem>
#include <string>
#include <string_view>

namespace projector {

inline constexpr std::string_view kProjectorFolderValue = "ProjectorFolder";

// The remembered folder when it still exists, else the user's home folder (never the
// program's own folder, which is read-only once installed).
std::string ReadProjectorFolder(const std::filesystem::path& store);
// Remembers the folder of `file`; false when the store can't be written.
bool RememberProjectorFolder(const std::filesystem::path& store, const std::filesystem::path& file);

}  // namespace projector
