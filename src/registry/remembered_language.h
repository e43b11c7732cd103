#pragma once
// The language the user chose last time, kept in the settings store under the utility's
// key, as the Windows program kept it in the registry.
#include <filesystem>
#include <string>
#include <string_view>

namespace registry {

// The utility's key in the store, and the value that holds the language's name.
inline constexpr std::string_view kUtilityKey = "SOFTWARE\\Tarmel Electronics\\OrvaneUtility";
inline constexpr std::string_view kLanguageValue = "Language";

// The remembered language; "Korean" when it is missing or empty. A store that can't be
// read is told on standard error (by the store).
std::string ReadRememberedLanguage(const std::filesystem::path& store);
// Stores the language, creating the key when missing (there is no installer here to
// create it). False when the store can't be written, which the store tells once on
// standard error: the choice is not lost in silence.
bool RememberLanguage(const std::filesystem::path& store, std::string_view name);

}  // namespace registry
