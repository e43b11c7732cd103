#pragma once
// Localised texts: the language files in language/utility beside the executable and the
// lookups of a text by key (registry/ remembers the language chosen last time). Every
// text lives in section "STRING" of the current language file; a missing key, file or
// language gives the empty text.
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/ini_file.h"
#include "platform/text_format.h"

namespace platform {

inline constexpr std::string_view kDefaultLanguage = "Korean";
inline constexpr std::string_view kLanguageSection = "STRING";
// Longest text a lookup returns, in characters.
inline constexpr std::size_t kMaxTextChars = 8191;

// The folder that holds the language files: <module folder>/language/utility. The one
// place that decides where language files are looked for.
std::filesystem::path LanguageFolder(const std::filesystem::path& module_folder);
// <module folder>/language/utility/<name>.ini
std::filesystem::path LanguageFile(const std::filesystem::path& module_folder, std::string_view name);

// A language file as the folder holds it: its name in the list, and the file itself
// (whose extension may be spelled ".INI").
struct LanguageEntry {
  std::string name;
  std::filesystem::path file;
};

// The "*.ini" files in `folder` (extension in any case), each named by its file name cut
// before the last '.', sorted without regard to case as the sorted language list shows
// them. Empty when the folder is missing.
std::vector<LanguageEntry> ListLanguageFiles(const std::filesystem::path& folder);
// The names of ListLanguageFiles.
std::vector<std::string> ListLanguages(const std::filesystem::path& folder);
// The file of the language `name` in `folder`: the listed file of exactly that name
// (by its real spelling on disk), else "<name>.ini".
std::filesystem::path FindLanguageFile(const std::filesystem::path& folder, std::string_view name);
// Position of `wanted` in `names`, compared without regard to case.
std::optional<std::size_t> FindLanguage(const std::vector<std::string>& names, std::string_view wanted);

// The two-character sequences \n and \r turned into a line feed and a carriage return.
std::string ExpandLineBreaks(std::string_view text);
// Splits at the last line feed: {message part, caption part}. Without a line feed, or
// with only one as the first character, the whole text is the message.
std::pair<std::string, std::string> SplitMessageAndCaption(std::string_view text);
// Splits at every '|' and trims blanks at both ends of each piece.
std::vector<std::string> SplitAtBars(std::string_view text);

// The current language file and the lookups on it. A file is read once, when it is made
// current; lookups never touch the disk, so a file that can't be read costs one attempt
// and edits of a language file show when the language is applied again.
class LanguageTexts {
 public:
  // Reads `file` and makes it the current language file: UTF-8, UTF-16 with BOM, or code
  // page 949 as a Korean Windows system saves it. When it can't be read (missing,
  // not a regular file, above the size limit, not text, without a [STRING] section) the
  // error says why and the language that was current stays current. An empty path makes
  // no language current.
  std::error_code SetCurrentFile(std::filesystem::path file);
  std::filesystem::path CurrentFile() const;

  std::string GetText(std::string_view key) const;
  std::string GetMessagePart(std::string_view key) const;
  std::string GetCaptionPart(std::string_view key) const;
  // The text of `key` used as a printf-style format; see FormatText for safety rules.
  std::string GetFormattedText(std::string_view key, std::initializer_list<FormatArg> args) const;

 private:
  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::optional<IniFile> texts_;
};

// Why a language file could not be read, in a few words (see DescribeLoadError).
std::string DescribeLanguageError(const std::error_code& error);
// The error SetCurrentFile gives for a file without a [STRING] section.
std::error_code NoTextSectionError();

// The process-wide language texts that the windows use.
LanguageTexts& CurrentLanguage();

}  // namespace platform
