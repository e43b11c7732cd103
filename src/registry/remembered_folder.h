#pragma once
// The folder a file dialog last chose a file in, kept in the settings store under the
// utility's key, so the next dialog of the same kind starts there. Each kind of file has
// its own value name (firmware, protocol files, configurations).
#include <filesystem>
#include <string>
#include <string_view>

namespace registry {

// The remembered folder when it still exists, else the user's home folder (never the
// program's own folder, which is read-only once installed).
std::string ReadRememberedFolder(const std::filesystem::path& store, std::string_view value);
// Remembers the folder of `file`; false when the store can't be written.
bool RememberFolderOf(const std::filesystem::path& store, std::string_view value, const std::filesystem::path& file);

}  // namespace registry
