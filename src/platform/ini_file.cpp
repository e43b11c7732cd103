/*
 * Holds an INI file as a list of lines, each with its raw text beside the parsed name and value,
 * so a change rebuilds one line and the others keep their text. Load reads and checks the bytes
 * and hands them to Parse, which settles the encoding and splits the text; Save goes through
 * Encode and replaces the file. Lookups find a header with FindSection, then a key with FindKey,
 * which stops at SectionEnd. These return indices into the line list, which go stale once a line
 * is inserted or erased.
 */
#include "platform/ini_file.h"

#include <cstdint>

#include "platform/atomic_file.h"
#include "platform/code_page_949.h"
#include "platform/file_bytes.h"
#include "platform/utf8.h"

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr char32_t kReplacement = kReplacementCharacter;

// For " ab " first is 1 and last is 2, which gives a length of 2. Once first is found, last exists
// too.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool EnclosedInQuotes(std::string_view s) {
  // Without the size test a lone quote would match itself, and Unquote would compute a length of 1
  // - 2, which wraps.
  return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

// The profile functions drop one pair of enclosing quotes on reading.
std::string_view Unquote(std::string_view value) {
  return EnclosedInQuotes(value) ? value.substr(1, value.size() - 2) : value;
}

// Quotes a value that reading would otherwise change (blanks at its ends, or enclosing
// quotes of its own), so what is written reads back as it was.
std::string QuoteForWriting(std::string_view value) {
  const bool blank_ends = !value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                                             kBlanks.find(value.back()) != std::string_view::npos);
  // A value "a" with its own quotes is written as ""a"", and Unquote drops the outer pair only.
  // Quotes inside need no escape, since just the first and last characters are looked at.
  if (blank_ends || EnclosedInQuotes(value)) return '"' + std::string(value) + '"';
  return std::string(value);
}

// A '\n' in a name or value would start a new line at the next Parse, and a '\r' could be taken
// for part of the line break.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass unchanged, whatever the
// locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;  // an odd last byte is no character
  auto unit = [&](std::size_t i) {
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into the upper
    // bits of the unit.
    const auto lo = static_cast<unsigned char>(bytes[2 * i + (little_endian ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + (little_endian ? 1 : 0)]);
    return static_cast<char32_t>(lo | (hi << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    // A high surrogate counts only with a low one behind it; the test of i + 1 comes first so that
    // the look ahead stays inside the buffer.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then passes
      // over the second half.
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);  // unpaired surrogate
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view text, bool little_endian) {
  std::string out;
  // An ASCII byte becomes two bytes and longer sequences need fewer per byte; the 2 is for the
  // byte order mark.
  out.reserve(text.size() * 2 + 2);
  auto put = [&](char32_t u) {
    const auto lo = static_cast<char>(u & 0xFF);
    const auto hi = static_cast<char>((u >> 8) & 0xFF);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  };
  // Written through put, the mark comes out in the text's own byte order, which is how Parse
  // recognizes the encoding next time.
  put(0xFEFF);
  for (std::size_t i = 0; i < text.size();) {
    // NextUtf8 moves i on, so the loop has no step of its own.
    const char32_t c = NextUtf8(text, i);
    if (c >= 0x10000) {
      // The reverse of the pairing in Utf16ToUtf8: 0x1F600 less 0x10000 is 0xF600, whose upper
      // bits give D83D and lower ten bits DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

IniFile::Line IniFile::ParseLine(std::string text) {
  Line line;
  const std::string_view body = Trim(text);
  if (!body.empty() && body.front() == '[') {
    const auto close = body.find(']');
    line.kind = Kind::kSection;
    // In "[abc] x" the bracket is at 4, so three characters are taken and the rest is ignored.
    // Without a closing bracket the name runs to the end of the line.
    line.name = std::string(Trim(body.substr(1, close == std::string_view::npos ? close : close - 1)));
  } else if (!body.empty() && body.front() != ';') {
    const auto equals = body.find('=');
    // A line without '=' or with nothing before it stays kOther: it is written back but no lookup
    // finds it.
    if (equals != std::string_view::npos && !Trim(body.substr(0, equals)).empty()) {
      line.kind = Kind::kKey;
      line.name = std::string(Trim(body.substr(0, equals)));
      // The first '=' divides, so a=b=c has the value b=c. Trimming comes before unquoting, which
      // lets blanks inside the quotes survive.
      line.value = std::string(Unquote(Trim(body.substr(equals + 1))));
    }
  }
  // Moved last, because body is a view into text and the name and value have to be copied out of
  // it first.
  line.text = std::move(text);
  return line;
}

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  std::string decoded;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    ini.encoding_ = Encoding::kUtf8Bom;
    decoded = bytes.substr(3);
  } else if (bytes.starts_with("\xFF\xFE")) {
    ini.encoding_ = Encoding::kUtf16Le;
    decoded = Utf16ToUtf8(bytes.substr(2), true);
  } else if (bytes.starts_with("\xFE\xFF")) {
    ini.encoding_ = Encoding::kUtf16Be;
    decoded = Utf16ToUtf8(bytes.substr(2), false);
  } else {
    decoded = bytes;
  }

  std::string_view rest = decoded;
  const auto first_break = rest.find('\n');
  // The first line break decides the style for the whole file. The test for a position above 0
  // keeps the index from going below the start when the text begins with '\n'.
  ini.crlf_ = first_break != std::string_view::npos && first_break > 0 && rest[first_break - 1] == '\r';
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    ini.lines_.push_back(ParseLine(std::string(text)));
    // "a\nb" and "a\nb\n" both give two lines: a break at the very end leaves rest empty and adds
    // no blank line.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return ini;
}

std::optional<std::string> IniFile::Encode() const {
  const std::string_view eol = crlf_ ? "\r\n" : "\n";
  std::string text;
  // Each line gets the same line break, the last one included, even if the file read had mixed
  // breaks or none at its end.
  for (const Line& line : lines_) {
    text += line.text;
    text += eol;
  }
  switch (encoding_) {
    case Encoding::kUtf8: return text;
    case Encoding::kUtf8Bom: return "\xEF\xBB\xBF" + text;
    case Encoding::kUtf16Le: return Utf8ToUtf16(text, true);
    case Encoding::kUtf16Be: return Utf8ToUtf16(text, false);
    case Encoding::kCp949: return Utf8ToCp949(text);
  }
  return text;
}

std::string IniFile::Serialize() const { return Encode().value_or(std::string()); }

namespace {

bool PassesCheck(std::string_view bytes, IniFile::TextCheck check) {
  if (check == IniFile::TextCheck::kNone) return true;
  // UTF-16 text holds NUL bytes in every ASCII character; its decoder replaces what is
  // malformed.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  if (bytes.find('\0') != std::string_view::npos) return false;
  // Whether text without a BOM is UTF-8 or code page 949 is for the decoder to tell.
  if (check == IniFile::TextCheck::kStrict && bytes.starts_with("\xEF\xBB\xBF"))
    return IsValidUtf8(bytes.substr(3));
  return true;
}

bool HasByteOrderMark(std::string_view bytes) {
  return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

std::string DescribeLoadError(const std::error_code& error) {
  if (error == std::errc::file_too_large)
    return "larger than " + std::to_string(IniFile::kMaxFileBytes >> 20) + " MB";
  if (error == std::errc::illegal_byte_sequence) return "not UTF-8 or UTF-16 text";
  // Device, pipe and socket refusals equal this condition through their category, so they share
  // this text. The folder and link refusals map to other conditions and come out with their own
  // message below.
  if (error == std::errc::invalid_argument) return "not a regular file";
  return error.message();
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& file, std::error_code& error,
                                     TextCheck check) {
  // The program's own files (language files, the settings store, a protocol file being
  // written over): a FIFO in their place is refused, not read, as it can't be written back.
  std::optional<std::string> bytes =
      ReadFileBytes(file, kMaxFileBytes, error, {.dash_is_standard_input = false, .pipes = false});
  // A failed check is put into the same error as a failed read, so the one test below handles
  // both.
  if (bytes && !PassesCheck(*bytes, check)) error = std::make_error_code(std::errc::illegal_byte_sequence);
  if (error) return std::nullopt;
  // Text with the UTF-8 mark was validated by PassesCheck already. What goes on past this point is
  // strictly checked text without a mark that is not valid UTF-8.
  if (check != TextCheck::kStrict || HasByteOrderMark(*bytes) || IsValidUtf8(*bytes))
    return Parse(bytes.value_or(std::string()));
  // A file saved through the Korean Windows ANSI code page.
  const std::optional<std::string> text = Cp949ToUtf8(*bytes);
  if (!text) {
    error = std::make_error_code(std::errc::illegal_byte_sequence);
    return std::nullopt;
  }
  IniFile ini = Parse(*text);
  // Parse was given converted text and recorded UTF-8; the true encoding is set here so that Save
  // converts back to the code page.
  ini.encoding_ = Encoding::kCp949;
  return ini;
}

bool IniFile::Save(const std::filesystem::path& file, std::error_code& error, WrittenFile* written) const {
  const std::optional<std::string> bytes = Encode();
  if (!bytes) {
    error = std::make_error_code(std::errc::illegal_byte_sequence);
    return false;
  }
  error = WriteFileAtomically(file, *bytes, written);
  return !error;
}

// Lines under a later header of the same name are out of reach for Get and Set; RemoveSection
// deletes them too.
std::size_t IniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection && EqualsIgnoreCase(lines_[i].name, section)) return i;
  }
  return std::string::npos;
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
  return i;
}

// header must be a real index. With npos, header + 1 wraps to 0 and the search would cover the
// lines above the first section, so callers test for npos first.
std::size_t IniFile::FindKey(std::size_t header, std::string_view key) const {
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind == Kind::kKey && EqualsIgnoreCase(lines_[i].name, key)) return i;
  }
  return std::string::npos;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return std::nullopt;
  const std::size_t at = FindKey(header, key);
  if (at == std::string::npos) return std::nullopt;
  return lines_[at].value;
}

std::string IniFile::Get(std::string_view section, std::string_view key,
                         std::string_view default_value) const {
  auto value = Get(section, key);
  // A key that is present with an empty value gives the empty string, not the default.
  return value ? std::move(*value) : std::string(default_value);
}

namespace {
// Names that ParseLine would read back differently are refused: a ']' would cut the name short and
// blanks at its ends would be trimmed, so a later lookup would miss the section.
bool IsValidSectionName(std::string_view section) {
  return !section.empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos &&
         Trim(section) == section;
}
}  // namespace

bool IniFile::AddSection(std::string_view section) {
  if (!IsValidSectionName(section)) return false;
  if (FindSection(section) == std::string::npos) {
    // A blank line sets the new header apart, unless the file is empty or already ends in one.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(ParseLine(""));
    lines_.push_back(ParseLine("[" + std::string(section) + "]"));
  }
  return true;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsValidSectionName(section)) return false;
  // A key that begins with '[' or ';' would be read back as a section or a comment. The test for
  // an empty key comes first, as front() needs a character.
  if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos ||
      Trim(key) != key || key.front() == '[' || key.front() == ';')
    return false;
  if (HasLineBreak(value)) return false;

  // All refusals are above this call, so a refused key or value leaves no empty section behind.
  // After it FindSection is sure to find the header.
  AddSection(section);
  const std::size_t header = FindSection(section);
  const std::size_t at = FindKey(header, key);
  if (at != std::string::npos) {
    // Keep the spelling the file already has for the key.
    lines_[at] = ParseLine(lines_[at].name + "=" + QuoteForWriting(value));
    return true;
  }
  // After the section's last key, so comments and blank lines before the next section
  // stay with that section.
  std::size_t insert = header + 1;
  const std::size_t end = SectionEnd(header);
  // With the header at 0, keys at 1 and 2 and a comment at 4, insert ends up as 3. A section
  // without keys gets the new one right below its header.
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind == Kind::kKey) insert = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert),
                ParseLine(std::string(key) + "=" + QuoteForWriting(value)));
  return true;
}

// If the section holds the key twice, the second line becomes the one that Get returns.
bool IniFile::Remove(std::string_view section, std::string_view key) {
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return false;
  const std::size_t at = FindKey(header, key);
  if (at == std::string::npos) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

bool IniFile::RemoveSection(std::string_view section) {
  bool removed = false;
  // The search starts anew after each erasure, since the indices have shifted. Each pass removes
  // at least the header, so the loop ends.
  for (std::size_t header = FindSection(section); header != std::string::npos;
       header = FindSection(section)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    removed = true;
  }
  return removed;
}

bool IniFile::HasSection(std::string_view section) const {
  return FindSection(section) != std::string::npos;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind != Kind::kSection) continue;
    bool seen = false;
    // Names that differ just in case count as one, and the first spelling is kept.
    for (const auto& name : names) seen = seen || EqualsIgnoreCase(name, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

// Looks at the first section of that name only, as Get does, so each key listed can be read
// through Get.
std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> names;
  const std::size_t header = FindSection(section);
  if (header == std::string::npos) return names;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines_[i].kind != Kind::kKey) continue;
    bool seen = false;
    for (const auto& name : names) seen = seen || EqualsIgnoreCase(name, lines_[i].name);
    if (!seen) names.push_back(lines_[i].name);
  }
  return names;
}

std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view default_value) {
  std::error_code error;
  const auto ini = IniFile::Load(file, error);
  return ini ? ini->Get(section, key, default_value) : std::string(default_value);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
  std::error_code error;
  auto ini = IniFile::Load(file, error);
  if (!ini) {
    // Only a missing file may start out empty. Going on after another error would replace a file
    // that could not be read with one that holds a single key.
    if (error != std::errc::no_such_file_or_directory) return false;
    ini.emplace();
  }
  // Save runs only if Set accepted the names and the value, so a refusal does not touch the file.
  return ini->Set(section, key, value) && ini->Save(file, error);
}

}  // namespace platform
