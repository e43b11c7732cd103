#pragma once
// INI files with the semantics of the Windows profile-string functions that our files
// were made for: section and key names match without regard to (ASCII) case, the first
// of duplicate sections or keys wins, writing a key replaces it where it stands and
// leaves every other line (comments included) as it was.
//
// Texts are UTF-8 in memory. Files are read as UTF-8 (with or without BOM) or UTF-16
// with BOM, and written back in the encoding they were read in; new files are UTF-8.
// A strictly checked file (TextCheck::kStrict) without a BOM that is not valid UTF-8 is
// read as code page 949, the Korean Windows ANSI code page that the profile functions
// read such a file through.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

struct WrittenFile;

class IniFile {
 public:
  enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be, kCp949 };

  // Files above this size are refused rather than read into memory.
  static constexpr std::size_t kMaxFileBytes = 16u << 20;

  IniFile() = default;

  // Decodes and parses file contents. Never fails: lines that are neither a section,
  // a key nor a comment are kept and ignored; bytes without a BOM are taken as UTF-8.
  static IniFile Parse(std::string_view bytes);
  // The contents to write back, in the encoding the text was read in. Empty for a code
  // page 949 file given a character the code page lacks (Save refuses such a file).
  std::string Serialize() const;

  // What a loaded file must be, beyond a regular file within kMaxFileBytes.
  enum class TextCheck {
    kNone,     // any bytes
    kNoNul,    // no NUL byte outside a UTF-16 file: binary data is refused
    kStrict,   // kNoNul, and text without a BOM must be valid UTF-8, else valid code
               // page 949 (read as such); text with the UTF-8 BOM must be valid UTF-8
  };

  // Reads a file. A missing file gives no_such_file_or_directory in `error`; a file
  // that is not a regular file invalid_argument (is_a_directory for a folder), one
  // above the size limit file_too_large, one that fails `check`
  // illegal_byte_sequence.
  static std::optional<IniFile> Load(const std::filesystem::path& file, std::error_code& error,
                                     TextCheck check = TextCheck::kNone);
  // Writes the whole file through a temporary file and a rename, so readers never see
  // half a file. Creates no folders. A text its encoding can't hold is refused
  // (illegal_byte_sequence) and the file left alone. `written`: what was done with a
  // symbolic link at the name (atomic_file.h).
  bool Save(const std::filesystem::path& file, std::error_code& error, WrittenFile* written = nullptr) const;

  // The value of a key; nullopt when the section or key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::string Get(std::string_view section, std::string_view key,
                  std::string_view default_value) const;

  // Writes a key, adding the section or the key when missing. Refuses (false) names and
  // values that a line cannot hold: line breaks, a key with '=' or with blanks at its
  // ends, a section name with ']'.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Adds an empty section unless it is there; false for a name a line can't hold.
  bool AddSection(std::string_view section);
  // Removes the first matching key line; false when there was none.
  bool Remove(std::string_view section, std::string_view key);
  // Removes every section of that name with its lines; false when there was none.
  bool RemoveSection(std::string_view section);

  bool HasSection(std::string_view section) const;
  // Names as spelled in the file, each once, in file order.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  Encoding encoding() const { return encoding_; }
  void set_encoding(Encoding encoding) { encoding_ = encoding; }

 private:
  enum class Kind { kOther, kSection, kKey };
  struct Line {
    std::string text;   // the line as it stands in the file, without line break
    Kind kind = Kind::kOther;
    std::string name;   // section name or key, trimmed
    std::string value;  // key lines: the value, trimmed and unquoted
  };

  static Line ParseLine(std::string text);
  // The contents in the file's encoding; none when the encoding can't hold the text.
  std::optional<std::string> Encode() const;
  // Index of the first header of `section`, or npos.
  std::size_t FindSection(std::string_view section) const;
  // End of the section that starts at `header`: the next header or the end.
  std::size_t SectionEnd(std::size_t header) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;

  std::vector<Line> lines_;
  Encoding encoding_ = Encoding::kUtf8;
  bool crlf_ = false;
};

// Why a file could not be loaded, in a few words for a message ("not a regular file",
// "larger than 16 MB", the system's text for other errors).
std::string DescribeLoadError(const std::error_code& error);

// ASCII case-insensitive equality, as section, key and file names are compared here.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Profile-string style access to a file: the default when the file, section or key is
// missing or the file can't be read.
std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view default_value);
// Writes one key into a file, creating the file when missing. False when the file can't
// be read (it is then left alone), the key or value is refused, or the write fails.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace platform
