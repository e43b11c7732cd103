/*
 * Chooses the folder that holds the language files by trying an ordered list of places.
 */
#include "platform/language_home.h"

namespace platform {

std::vector<std::filesystem::path> LanguageHomeCandidates(const std::filesystem::path& module_folder) {
  return {module_folder, module_folder.parent_path() / "share" / "orvane", "/usr/share/orvane"};
}

std::filesystem::path FirstLanguageHome(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& home : candidates) {
    // Passing an error code keeps is_directory from throwing: a place that can't be examined
    // counts as unsuitable and the next one is tried.
    std::error_code error;
    if (std::filesystem::is_directory(home / "language" / "utility", error)) return home;
  }
  return candidates.empty() ? std::filesystem::path() : candidates.front();
}

std::filesystem::path LanguageHome(const std::filesystem::path& module_folder) {
  return FirstLanguageHome(LanguageHomeCandidates(module_folder));
}

}  // namespace platform
