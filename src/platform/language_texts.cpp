/*
 * Finds translation files in a folder and serves their texts by key. ListLanguageFiles collects
 * names with their paths, FindLanguageFile turns a name into a path, and LanguageTexts loads a
 * file as an IniFile and answers from its text section. The path and the texts are replaced
 * together under one mutex, so a lookup sees either the old file or the new one, and a failed load
 * leaves the old one in use. CurrentLanguage hands out the instance the process shares.
 */
#include "platform/language_texts.h"

#include <algorithm>

namespace platform {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool LessIgnoreCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

}  // namespace

std::filesystem::path LanguageFolder(const std::filesystem::path& module_folder) {
  return module_folder / "language" / "utility";
}

std::filesystem::path LanguageFile(const std::filesystem::path& module_folder, std::string_view name) {
  return LanguageFolder(module_folder) / (std::string(name) + ".ini");
}

std::vector<LanguageEntry> ListLanguageFiles(const std::filesystem::path& folder) {
  std::vector<LanguageEntry> entries;
  std::error_code error;
  // A folder that can't be opened gives an empty list; an error on the way ends the scan and keeps
  // the entries found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    // The size test below drops a file called just ".ini", which would have an empty name, and
    // keeps size() - 4 from wrapping.
    const std::string file = it->path().filename().string();
    // "*.ini" as the system's file search matches it: the extension in any case.
    if (file.size() <= 4 || !EqualsIgnoreCase(std::string_view(file).substr(file.size() - 4), ".ini"))
      continue;
    // A separate error code, because the loop stops on the other one: an entry whose type can't be
    // told must not end the scan.
    std::error_code type_error;
    if (it->is_directory(type_error)) continue;
    // The real file goes with its name, so "English.INI" loads where "English.ini" is
    // not there to be found.
    entries.push_back({file.substr(0, file.rfind('.')), it->path()});
  }
  std::sort(entries.begin(), entries.end(),
            [](const LanguageEntry& a, const LanguageEntry& b) { return LessIgnoreCase(a.name, b.name); });
  return entries;
}

std::vector<std::string> ListLanguages(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (auto& entry : ListLanguageFiles(folder)) names.push_back(std::move(entry.name));
  return names;
}

std::filesystem::path FindLanguageFile(const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path plain = folder / (std::string(name) + ".ini");
  std::error_code error;
  if (std::filesystem::exists(plain, error)) return plain;
  for (auto& entry : ListLanguageFiles(folder)) {
    // The name must match exactly here; what may differ from the plain path is the case of the
    // extension.
    if (entry.name == name) return std::move(entry.file);
  }
  // Nothing matched, so loading this path reports a missing file under the expected name.
  return plain;
}

std::optional<std::size_t> FindLanguage(const std::vector<std::string>& names, std::string_view wanted) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualsIgnoreCase(names[i], wanted)) return i;
  }
  return std::nullopt;
}

std::string ExpandLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the end or before another character is kept as it is. There is no escape for
    // the backslash itself: two of them before an n give one backslash and a line break.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
      out += text[i + 1] == 'n' ? '\n' : '\r';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::pair<std::string, std::string> SplitMessageAndCaption(std::string_view text) {
  const auto last = text.rfind('\n');
  // The last line break divides, so "A\nB\nC" has the message "A\nB" and the caption "C". If the
  // only break is at the very start, the text stays whole and the caption is empty.
  if (last == std::string_view::npos || last == 0) return {std::string(text), {}};
  return {std::string(text.substr(0, last)), std::string(text.substr(last + 1))};
}

// Empty pieces are kept so that positions hold: "a||b" gives three pieces, and an empty text gives
// one empty piece.
std::vector<std::string> SplitAtBars(std::string_view text) {
  std::vector<std::string> pieces;
  for (;;) {
    const auto bar = text.find('|');
    pieces.emplace_back(TrimBlanks(text.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return pieces;
}

namespace {

class LanguageErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "language file"; }
  std::string message(int) const override { return "no [STRING] section"; }
};

}  // namespace

std::error_code NoTextSectionError() {
  static const LanguageErrorCategory category;
  // The value must not be 0, which an error_code treats as success; SetCurrentFile tests for that
  // before it takes the new texts.
  return {1, category};
}

std::string DescribeLanguageError(const std::error_code& error) {
  return error == NoTextSectionError() ? error.message() : DescribeLoadError(error);
}

std::error_code LanguageTexts::SetCurrentFile(std::filesystem::path file) {
  if (file.empty()) {
    std::lock_guard lock(mutex_);
    file_.clear();
    texts_.reset();
    return {};
  }
  std::error_code error;
  // Read outside the lock: lookups go on with the current texts meanwhile.
  auto texts = IniFile::Load(file, error, IniFile::TextCheck::kStrict);
  if (texts && !texts->HasSection(kLanguageSection)) {
    // Every control would go blank; that is a damaged file, not a translation.
    error = NoTextSectionError();
    texts.reset();
  }
  if (error) return error;
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  texts_ = std::move(texts);
  return {};
}

// Returns a copy, since the member may be replaced as soon as the lock is released.
std::filesystem::path LanguageTexts::CurrentFile() const {
  std::lock_guard lock(mutex_);
  return file_;
}

std::string LanguageTexts::GetText(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (!texts_) return {};
  const std::string value = texts_->Get(kLanguageSection, key, "");
  // The cut comes before the expansion, so it applies to the text as the file spells it, where a
  // line break takes two characters.
  return ExpandLineBreaks(TruncateUtf8Chars(value, kMaxTextChars));
}

std::string LanguageTexts::GetMessagePart(std::string_view key) const {
  return SplitMessageAndCaption(GetText(key)).first;
}

std::string LanguageTexts::GetCaptionPart(std::string_view key) const {
  return SplitMessageAndCaption(GetText(key)).second;
}

std::string LanguageTexts::GetFormattedText(std::string_view key,
                                            std::initializer_list<FormatArg> args) const {
  // Arguments go in after GetText has expanded the line breaks, so a path such as C:\new passed as
  // an argument skips that step.
  return FormatText(GetText(key), args, kMaxTextChars);
}

LanguageTexts& CurrentLanguage() {
  // Built on the first call; the language makes that initialization happen once even when threads
  // race for it.
  static LanguageTexts texts;
  return texts;
}

}  // namespace platform
