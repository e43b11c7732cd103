#pragma once
// Projector protocol files: the RS-232 command set of one projector in an INI file,
// section "PROJECTOR":
//
//   SERIAL_INFO=19200,8,1,0          rate, data bits, stop bits, parity (0 none, 1 odd, 2 even)
//   POWER_ON=A0 01 01 0D             one key per command row, the row's text unconverted
//   POWER_OFF=..  INPUT_01=..  INPUT_RGB=(same as INPUT_01)  INPUT_02=..
//   INPUT_VIDEO=(same as INPUT_02)  INPUT_03=..  INPUT_04=..  VIDEO_CUT=..  VIDEO_SHOW=..
//
// Import and export without widgets: the projector page and the command-line tool both
// call ImportProtocolFile / ExportProtocolFile, so a file has the same effect, and causes
// the same writes in the same order, whichever of them reads it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "projector/command_set.h"

namespace projector {

inline constexpr char kProtocolSection[] = "PROJECTOR";
inline constexpr char kSerialInfoKey[] = "SERIAL_INFO";
inline constexpr char kDefaultSerialInfo[] = "9600,8,1,0";
// The key of each command row in the file.
inline constexpr std::array<const char*, kRowCount> kRowKeys = {
    "POWER_ON", "POWER_OFF", "INPUT_01", "INPUT_02", "INPUT_03", "INPUT_04", "VIDEO_CUT", "VIDEO_SHOW"};
// Rows 3 and 4 are also written under these names, and read from them when their own key
// is missing or empty.
inline constexpr char kInput1AltKey[] = "INPUT_RGB";
inline constexpr char kInput2AltKey[] = "INPUT_VIDEO";

// The list selections after reading a SERIAL_INFO value into lists that showed `current`:
// fewer than four fields clear all four lists; a rate, bit count or stop-bits text that no
// entry has keeps that list's selection; a parity code other than 1 (odd) or 2 (even)
// selects NONE. Fields are trimmed; the numbers read as strtol reads them.
LineSelections ApplySerialInfo(std::string_view value, const LineSelections& current);

// The SERIAL_INFO value of the lists. A list without selection gives that field of
// "9600,8,1,0" and sets *defaulted.
std::string FormatSerialInfo(const LineSelections& line, bool* defaulted = nullptr);

// The projector name a file gives: its name after the last '/' or '\', cut before the
// last '.', then cut to at most 19 bytes of UTF-8 at a character boundary.
std::string ProjectorNameFromPath(std::string_view path);

// The texts a file holds, with the defaults of missing keys.
struct ProtocolFileContents {
  std::string serial_info;                    // "9600,8,1,0" when missing
  std::array<std::string, kRowCount> commands;  // empty when missing
};
// Why a file that could be read is no protocol file.
enum class ProtocolFileError {
  kNotText = 1,           // binary bytes
  kNoProjectorSection,    // no [PROJECTOR] section
  kNoProjectorKey,        // a [PROJECTOR] section with none of its keys
};
std::error_code make_error_code(ProtocolFileError error);

// Nullopt, with `error` set, when the file cannot be read (missing, a device or a
// folder, too big, unreadable) or is no protocol file (ProtocolFileError). "-" is
// standard input. Missing keys inside a real [PROJECTOR] section take their defaults.
std::optional<ProtocolFileContents> ReadProtocolFile(const std::filesystem::path& file, std::error_code& error);

struct ImportResult {
  std::array<std::uint8_t, protocol::kImageSize> image{};  // the settings image afterwards
  EditorState editor;   // what the editor shows: the file's texts unchanged, its line
                        // settings, hexadecimal mode; send counts and intervals untouched
  std::string name;     // the projector name stored, UTF-8
  std::vector<BlockWrite> writes;  // to send in this order (WriteAll)
};

// Imports `file` into an image shown by an editor in state `editor`: the name from the
// file name, the line settings and commands from the file, the display mode set to
// hexadecimal, then everything written. Nullopt (image untouched) when the file cannot be
// read.
std::optional<ImportResult> ImportProtocolFile(const std::uint8_t* image, const EditorState& editor,
                                               const std::filesystem::path& file, std::error_code& error);
// The same with the editor as a freshly opened page shows `image`.
std::optional<ImportResult> ImportProtocolFile(const std::uint8_t* image, const std::filesystem::path& file,
                                               std::error_code& error);
// The same from contents already read from `file` (which names the projector; "-" keeps
// its name).
ImportResult ImportProtocolContents(const std::uint8_t* image, const EditorState& editor,
                                    const ProtocolFileContents& contents, const std::filesystem::path& file);

struct ExportResult {
  bool written = false;
  std::error_code error;                 // why not, when not written
  bool defaulted_line_setting = false;   // a list without selection took its default
  std::string written_note;              // what was done with a symbolic link at the name
};

// A new protocol file of the editor's line settings and command texts, as export writes
// it where no file was; nullopt when a command text can't be held by a line.
std::optional<std::string> ProtocolFileText(const EditorState& editor, bool* defaulted_line_setting = nullptr);

// Writes the editor's line settings and command texts into `file`: keys replaced where
// they stand, other sections and keys kept, the file replaced atomically. An existing
// file that cannot be read is left alone and not written. Nothing else changes.
ExportResult ExportProtocolFile(const EditorState& editor, const std::filesystem::path& file);
// The same with the editor as a freshly opened page shows `image`.
ExportResult ExportProtocolFile(const std::uint8_t* image, const std::filesystem::path& file);

}  // namespace projector

template <>
struct std::is_error_code_enum<projector::ProtocolFileError> : std::true_type {};
