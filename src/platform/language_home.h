#pragma once
// Where the language files live: beside the executable in a build tree or a copied
// folder, in the shared data folder once installed (the executable is then in /usr/bin).
#include <filesystem>
#include <vector>

namespace platform {

// The folders that may hold language/utility, in the order they are tried:
// <module folder>, <module folder>/../share/orvane (an installed prefix), /usr/share/orvane.
std::vector<std::filesystem::path> LanguageHomeCandidates(const std::filesystem::path& module_folder);
// The first candidate holding a language/utility folder; the first candidate when none
// does, so a missing folder shows as before: an empty language list.
std::filesystem::path FirstLanguageHome(const std::vector<std::filesystem::path>& candidates);
// FirstLanguageHome(LanguageHomeCandidates(module_folder)).
std::filesystem::path LanguageHome(const std::filesystem::path& module_folder);

}  // namespace platform
