#pragma once
// Localised texts: the language files in language/utility beside the executable, the
// language the user chose last time, and the lookups of a text by key. Every text lives
// in section "STRING" of the current language file; a missing key, file or language
// gives the empty text.
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ini_file.h"
#include "platform/text_format.h"

namespace platform {

inline constexpr std::string_view kDefaultLanguage = "Korean";
inline constexpr std::string_view kLanguageRegistryKey = "SOFTWARE\\Tarmel Electronics\\OrvaneUtility";
inline constexpr std::string_view kLanguageRegistryValue = "Language";
inline constexpr std::string_view kLanguageSection = "STRING";
// Longest text a lookup returns, in characters.
inline constexpr std::size_t kMaxTextChars = 8191;

// <module folder>/language/utility
std::filesystem::path LanguageFolder(const std::filesystem::path& module_folder);
// <module folder>/language/utility/<name>.ini
std::filesystem::path LanguageFile(const std::filesystem::path& module_folder, std::string_view name);

// The language names of the "*.ini" files in `folder` (each file name cut before its
// last '.'), sorted without regard to case as the sorted language list shows them.
// Empty when the folder is missing.
std::vector<std::string> ListLanguages(const std::filesystem::path& folder);
// Position of `wanted` in `names`, compared without regard to case.
std::optional<std::size_t> FindLanguage(const std::vector<std::string>& names, std::string_view wanted);

// The remembered language from the key store; "Korean" when it is missing or empty.
std::string ReadRememberedLanguage(const std::filesystem::path& store);
// Stores the language in the key store, creating the key when missing (there is no
// installer here to create it). False when the store can't be written.
bool RememberLanguage(const std::filesystem::path& store, std::string_view name);

// The two-character sequences \n and \r turned into a line feed and a carriage return.
std::string ExpandLineBreaks(std::string_view text);
// Splits at the last line feed: {message part, caption part}. Without a line feed, or
// with only one as the first character, the whole text is the message.
std::pair<std::string, std::string> SplitMessageAndCaption(std::string_view text);
// Splits at every '|' and trims blanks at both ends of each piece.
std::vector<std::string> SplitAtBars(std::string_view text);

// The current language file and the lookups on it. The file is read once and read again
// when it changes on disk, so edits of a language file show at the next lookup.
class LanguageTexts {
 public:
  // Makes `file` the current language file (it need not exist).
  void SetCurrentFile(std::filesystem::path file);
  std::filesystem::path CurrentFile() const;

  std::string GetText(std::string_view key) const;
  std::string GetMessagePart(std::string_view key) const;
  std::string GetCaptionPart(std::string_view key) const;
  // The text of `key` used as a printf-style format; see FormatText for safety rules.
  std::string GetFormattedText(std::string_view key, std::initializer_list<FormatArg> args) const;

 private:
  // The parsed file, read again when its size or time changed.
  const IniFile* Current() const;

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  mutable std::optional<IniFile> cache_;
  mutable std::filesystem::file_time_type cache_time_{};
  mutable std::uintmax_t cache_size_ = 0;
};

// The process-wide language texts that the windows use.
LanguageTexts& CurrentLanguage();

}  // namespace platform
