/*
 * Reads and writes projector protocol files and turns an imported one into a new settings image
 * with its block writes. An import runs through ReadProtocolFile, which checks the file and
 * collects its texts, and then ImportProtocolContents, which works on a copy of the image and has
 * WriteAll build the writes. An export merges the editor's values into the file already there and
 * saves it. The overloads that take only an image first derive an editor state from it. Nothing is
 * sent from here: the caller gets the writes and the new image.
 */
#include "projector/protocol_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "platform/ini_file.h"
#include "platform/text_field.h"
#include "platform/trace.h"

namespace projector {
namespace p = protocol;

namespace {

platform::TraceChannel trace;

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Gives at least one field, also for an empty value, and keeps empty fields: "9600,,1" gives
// three. The fields are copied into strings because strtol and the trace need terminated text.
std::vector<std::string> SplitFields(std::string_view value) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t comma = value.find(',');
    // Without a comma the count is npos, which takes the whole rest as the last field.
    fields.emplace_back(TrimBlanks(value.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    value.remove_prefix(comma + 1);
  }
}

class ProtocolFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "protocol file"; }
  std::string message(int code) const override {
    switch (static_cast<ProtocolFileError>(code)) {
      case ProtocolFileError::kNotText: return "not a protocol file: it is not text";
      case ProtocolFileError::kNoProjectorSection: return "not a protocol file: it has no [PROJECTOR] section";
      case ProtocolFileError::kNoProjectorKey: return "not a protocol file: its [PROJECTOR] section has none of its keys";
    }
    // Reached for a code that is none of the enumerators.
    return "not a protocol file";
  }
};

// Whether `ini` holds anything of a protocol file: one of its keys in its section.
bool HasProtocolKey(const platform::IniFile& ini) {
  // One key is enough, the alternative input names included; ReadProtocolFile fills in defaults
  // for the others.
  if (ini.Get(kProtocolSection, kSerialInfoKey)) return true;
  for (const char* key : kRowKeys)
    if (ini.Get(kProtocolSection, key)) return true;
  return ini.Get(kProtocolSection, kInput1AltKey) || ini.Get(kProtocolSection, kInput2AltKey);
}

// A UTF-16 file holds NUL bytes in every ASCII character; elsewhere one means binary data.
bool IsText(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  return bytes.find('\0') == std::string_view::npos;
}

// Fills `ini` with the editor's values; false when a value can't be held by a line.
bool SetProtocolKeys(platform::IniFile& ini, const EditorState& editor, bool* defaulted) {
  const auto set = [&](const char* key, const std::string& value) { return ini.Set(kProtocolSection, key, value); };
  // Stops at the first value that is refused, which can leave `ini` partly filled, so both callers
  // drop it on false. The line settings go first, so `defaulted` is set even when a command text
  // fails later.
  bool ok = set(kSerialInfoKey, FormatSerialInfo(editor.line, defaulted));
  for (std::size_t k = 0; k < kRowKeys.size() && ok; ++k) {
    const std::string& text = editor.rows[k].text;
    ok = set(kRowKeys[k], text);
    // Writing both names keeps an old value under the second one from surviving in a file that is
    // merged.
    if (ok && k == 2) ok = set(kInput1AltKey, text);
    if (ok && k == 3) ok = set(kInput2AltKey, text);
  }
  return ok;
}

// Text without a leading number reads as 0, and "8x" reads as 8.
long Decimal(const std::string& field) { return std::strtol(field.c_str(), nullptr, 10); }

// Parity codes of the file are not the list's indexes: odd and even are swapped.
constexpr int kParityNone = 0;
constexpr int kParityEven = 1;
constexpr int kParityOdd = 2;
// Index 1 (EVEN) becomes code 2 and index 2 (ODD) becomes code 1; ApplySerialInfo does the
// reverse.
int ParityCodeOfIndex(int index) { return index == kParityEven ? 2 : index == kParityOdd ? 1 : 0; }

}  // namespace

LineSelections ApplySerialInfo(std::string_view value, const LineSelections& current) {
  const std::vector<std::string> fields = SplitFields(value);
  if (fields.size() < 4) return LineSelections{};
  trace.Printf("SERIAL_INFO = %s,%s,%s,%s\n", fields[0].c_str(), fields[1].c_str(), fields[2].c_str(),
               fields[3].c_str());
  // Starting from `current` is what lets an unmatched field keep its selection. With "9600,7,2,1",
  // the 7 is in no entry and data_bits stays as it was, the text "2" selects stop-bits index 2,
  // and parity code 1 selects index 2, ODD.
  LineSelections line = current;
  const long rate = Decimal(fields[0]);
  for (std::size_t i = 0; i < p::kProjectorBaudRates.size(); ++i) {
    if (p::kProjectorBaudRates[i] == rate) line.baud = static_cast<int>(i);
  }
  const long bits = Decimal(fields[1]);
  for (std::size_t i = 0; i < kDataBits.size(); ++i) {
    if (kDataBits[i] == bits) line.data_bits = static_cast<int>(i);
  }
  for (std::size_t i = 0; i < kStopBitsTexts.size(); ++i) {
    // Compared as text, so the spelling has to match an entry: "1.0" selects nothing new.
    if (fields[2] == kStopBitsTexts[i]) line.stop_bits = static_cast<int>(i);
  }
  const long parity = Decimal(fields[3]);
  // Unlike the other three, this field never keeps the earlier selection.
  line.parity = parity == 1 ? kParityOdd : parity == 2 ? kParityEven : kParityNone;
  return line;
}

std::string FormatSerialInfo(const LineSelections& line, bool* defaulted) {
  // The fields of "9600,8,1,0".
  constexpr int kDefaultBaud = 4;
  // Rejects -1 as well as an index past the end, since the indexes go straight into the arrays
  // below.
  const auto in = [](int index, std::size_t entries) { return index >= 0 && static_cast<std::size_t>(index) < entries; };
  const bool baud_ok = in(line.baud, p::kProjectorBaudRates.size());
  const bool bits_ok = in(line.data_bits, kDataBits.size());
  const bool stop_ok = in(line.stop_bits, kStopBitsTexts.size());
  const bool parity_ok = in(line.parity, kParityTexts.size());
  // Written on every call, so a true from an earlier call doesn't linger.
  if (defaulted != nullptr) *defaulted = !(baud_ok && bits_ok && stop_ok && parity_ok);
  char text[64];
  // Data-bits index 1, stop-bits index 3 and parity index 1 end the text with "9,1.5,2".
  std::snprintf(text, sizeof text, "%ld,%d,%s,%d",
                static_cast<long>(p::kProjectorBaudRates[static_cast<std::size_t>(baud_ok ? line.baud : kDefaultBaud)]),
                kDataBits[static_cast<std::size_t>(bits_ok ? line.data_bits : 0)],
                kStopBitsTexts[static_cast<std::size_t>(stop_ok ? line.stop_bits : 0)],
                parity_ok ? ParityCodeOfIndex(line.parity) : kParityNone);
  return text;
}

std::string ProjectorNameFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes: "Hall 2.v1.ini" gives "Hall 2.v1".
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  // A file name may hold control characters; a stored text may not.
  std::string text(name);
  // The cast matters where char is signed: bytes from 0x80 up would count as negative and be
  // replaced, which would break multi-byte UTF-8 characters.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return std::string(platform::FitUtf8(text, p::kProjectorNameSize));
}

std::error_code make_error_code(ProtocolFileError error) {
  // Error categories are compared by address, and an error code refers to its category without
  // owning it, so there is one object that lives on.
  static const ProtocolFileCategory category;
  return {static_cast<int>(error), category};
}

std::optional<ProtocolFileContents> ReadProtocolFile(const std::filesystem::path& file, std::error_code& error) {
  error.clear();
  const std::optional<std::string> bytes = platform::ReadFileBytes(file, platform::IniFile::kMaxFileBytes, error);
  if (!bytes) {
    // Keeps the promise that nullopt comes with an error set.
    if (!error) error = std::make_error_code(std::errc::io_error);
    return std::nullopt;
  }
  // Anything else would empty all eight commands and rename the projector after it.
  if (!IsText(*bytes)) error = ProtocolFileError::kNotText;
  const platform::IniFile parsed = platform::IniFile::Parse(*bytes);
  const platform::IniFile* ini = &parsed;
  // Each check runs only while no error is set, so the first reason found is the one reported.
  if (!error && !ini->HasSection(kProtocolSection)) error = ProtocolFileError::kNoProjectorSection;
  if (!error && !HasProtocolKey(*ini)) error = ProtocolFileError::kNoProjectorKey;
  if (error) return std::nullopt;
  ProtocolFileContents contents;
  contents.serial_info = ini->Get(kProtocolSection, kSerialInfoKey, kDefaultSerialInfo);
  for (std::size_t k = 0; k < kRowKeys.size(); ++k) {
    std::string text = ini->Get(kProtocolSection, kRowKeys[k], "");
    if (text.empty() && k == 2) text = ini->Get(kProtocolSection, kInput1AltKey, "");
    if (text.empty() && k == 3) text = ini->Get(kProtocolSection, kInput2AltKey, "");
    contents.commands[k] = std::move(text);
  }
  return contents;
}

ImportResult ImportProtocolContents(const std::uint8_t* image, const EditorState& editor,
                                    const ProtocolFileContents& contents, const std::filesystem::path& file) {
  ImportResult result;
  // Copies the full image size, so `image` must point to that many bytes. The caller's image stays
  // as it was; the caller has to take over result.image.
  std::memcpy(result.image.data(), image, result.image.size());
  // Standard input has no name to give: the projector keeps its own.
  result.name = file == "-" ? platform::ReadTextField(image + p::kProjectorName, p::kProjectorNameSize)
                            : ProjectorNameFromPath(file.string());
  // Must come before WriteAll, which gets the name only through the image.
  platform::StoreTextField(result.image.data() + p::kProjectorName, p::kProjectorNameSize, result.name);
  result.editor = editor;
  result.editor.line = ApplySerialInfo(contents.serial_info, editor.line);
  // Only the texts are replaced. A key missing from the file arrives as an empty text and empties
  // that row.
  for (std::size_t k = 0; k < result.editor.rows.size(); ++k) result.editor.rows[k].text = contents.commands[k];
  // The edits keep the file's texts; the display mode goes back to hexadecimal.
  result.editor.character_mode = false;
  // Also stores the editor's values in result.image, so the image and the writes agree. All 20
  // writes are made even if the file changes nothing.
  result.writes = WriteAll(result.image.data(), result.editor);
  return result;
}

std::optional<ImportResult> ImportProtocolFile(const std::uint8_t* image, const EditorState& editor,
                                               const std::filesystem::path& file, std::error_code& error) {
  const std::optional<ProtocolFileContents> contents = ReadProtocolFile(file, error);
  if (!contents) return std::nullopt;
  return ImportProtocolContents(image, editor, *contents, file);
}

std::optional<ImportResult> ImportProtocolFile(const std::uint8_t* image, const std::filesystem::path& file,
                                               std::error_code& error) {
  // With no earlier editor state, a stored rate that no entry has starts as -1, and stays so if
  // the file's rate matches none either.
  return ImportProtocolFile(image, EditorStateFromImage(image), file, error);
}

ExportResult ExportProtocolFile(const EditorState& editor, const std::filesystem::path& file) {
  ExportResult result;
  platform::IniFile ini;
  std::error_code error;
  // Only a missing file lets the export start from an empty set of keys; another load failure ends
  // it before anything is saved.
  if (std::optional<platform::IniFile> existing = platform::IniFile::Load(file, error)) {
    ini = std::move(*existing);
  } else if (error != std::errc::no_such_file_or_directory) {
    result.error = error ? error : std::make_error_code(std::errc::io_error);
    return result;
  }
  // Done before Save, so a refused text leaves the file on disk as it was.
  const bool ok = SetProtocolKeys(ini, editor, &result.defaulted_line_setting);
  if (!ok) {
    // A value a line cannot hold (a line break in a command text).
    result.error = std::make_error_code(std::errc::invalid_argument);
    return result;
  }
  platform::WrittenFile written;
  if (!ini.Save(file, error, &written)) {
    result.error = error ? error : std::make_error_code(std::errc::io_error);
    return result;
  }
  // Reached only after a successful save; the earlier returns leave `written` false with `error`
  // set.
  result.written = true;
  result.written_note = platform::WrittenFileText(written);
  return result;
}

std::optional<std::string> ProtocolFileText(const EditorState& editor, bool* defaulted_line_setting) {
  platform::IniFile ini;
  if (!SetProtocolKeys(ini, editor, defaulted_line_setting)) return std::nullopt;
  return ini.Serialize();
}

ExportResult ExportProtocolFile(const std::uint8_t* image, const std::filesystem::path& file) {
  // A stored rate that no entry has becomes -1 here, so the file gets the default rate and
  // defaulted_line_setting is true.
  return ExportProtocolFile(EditorStateFromImage(image), file);
}

}  // namespace projector
