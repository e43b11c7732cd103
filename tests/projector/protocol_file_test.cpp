// Protocol files: reading SERIAL_INFO, the name from the file name, export onto existing
// files, import's effect and writes, and export -> import round trips.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ini_file.h"
#include "platform/temp_folder.h"
#include "projector/protocol_file.h"
#include "protocol/settings_image.h"

namespace {

namespace p = protocol;
using projector::LineSelections;
using Image = std::array<std::uint8_t, p::kImageSize>;

// Binary mode keeps line ends untranslated, and NUL bytes in the string reach the file too.
void WriteFile(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A field that matches no list entry keeps the selection passed in, while too few fields clear the
// lists to -1. Parity needs care: the file codes are 1 for ODD and 2 for EVEN, the reverse of the
// list order NONE, EVEN, ODD.
TEST(ProtocolFile, SerialInfoSelectsKeepsOrClearsTheLists) {
  const LineSelections before{0, 1, 3, 0};  // 600, 9, "1.5", NONE
  struct Case {
    const char* value;
    // Indices into the rate, data bits, stop bits and parity lists, in that order: {6, 0, 2, 1} is
    // 19200, 8, "2", EVEN.
    LineSelections after;
  };
  // Fields are matched as text, not as numbers: "1.0" finds no stop entry, so index 3 stays,
  // though "1" selects index 0. Fields past the fourth are ignored.
  const Case cases[] = {
      {"19200, 8, 2, 2", {6, 0, 2, 1}},    // trimmed fields; code 2 is EVEN
      {"9600,8,1,1", {4, 0, 0, 2}},        // code 1 is ODD
      {"1000,7,1.0,5", {0, 1, 3, 0}},      // no such rate, bits, stop text; NONE
      {" 115200 ,9,0.5,0,extra", {11, 1, 1, 0}},
      {"19200,8", {-1, -1, -1, -1}},       // too few fields clear every list
      {"", {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(projector::ApplySerialInfo(c.value, before), c.after);
  }
}

TEST(ProtocolFile, SerialInfoIsFormattedWithTheFileParityCodesAndDefaultsForNoSelection) {
  // Starts true so that the first call has to write false; a formatter that left the flag alone
  // would fail.
  bool defaulted = true;
  EXPECT_EQ(projector::FormatSerialInfo({6, 0, 2, 1}, &defaulted), "19200,8,2,2");
  EXPECT_FALSE(defaulted);
  EXPECT_EQ(projector::FormatSerialInfo({13, 1, 3, 2}, &defaulted), "256000,9,1.5,1");
  EXPECT_FALSE(defaulted);
  // The unselected lists fall back, the rate to 9600 and the stop bits to 1. The last 1 is no
  // default but the file code for ODD, index 2.
  EXPECT_EQ(projector::FormatSerialInfo({-1, 1, -1, 2}, &defaulted), "9600,9,1,1");
  EXPECT_TRUE(defaulted);
}

TEST(ProtocolFile, ProjectorNameComesFromTheFileName) {
  // Backslash separates folders here even on platforms whose own path type treats it as an
  // ordinary character, such as Linux.
  EXPECT_EQ(projector::ProjectorNameFromPath("C:\\proj\\Hall 2.ini"), "Hall 2");
  EXPECT_EQ(projector::ProjectorNameFromPath("/home/u/Hall 2.ini"), "Hall 2");
  EXPECT_EQ(projector::ProjectorNameFromPath("/x/room.proj.ini"), "room.proj");
  EXPECT_EQ(projector::ProjectorNameFromPath("/x/noextension"), "noextension");
  EXPECT_EQ(projector::ProjectorNameFromPath("/x/abcdefghijklmnopqrstuvwxy.ini"), "abcdefghijklmnopqrs");
  // In UTF-8 the first four syllables take 12 bytes, the space 1 and the next two syllables 6,
  // exactly 19, so the cut falls between characters.
  EXPECT_EQ(projector::ProjectorNameFromPath("/x/대강의실 프로젝터 2.ini"), "대강의실 프로");  // 19 bytes at most
}

class ProtocolFileIo : public ::testing::Test {
 protected:
  std::filesystem::path File(const char* name) const { return folder_.path() / name; }
  platform::TempFolder folder_;
};

TEST_F(ProtocolFileIo, ImportReadsTheFileWithFallBacksAndWritesEverythingInOrder) {
  const auto file = File("Hall 2.ini");
  // Lower-case section and key names show that lookup ignores case. An empty INPUT_01 must count
  // like a missing one for the fallback to INPUT_RGB to apply.
  WriteFile(file,
            "[projector]\n"
            "serial_info=19200, 8, 2, 2\n"
            "POWER_ON=01 02 0d\n"
            "INPUT_01=\n"
            "INPUT_RGB=A1 02 01 0D\n"
            "INPUT_02=B1\n"
            "INPUT_VIDEO=C1\n");
  Image image{};
  image[p::kProjectorFlags] = p::kProjectorShowAsText | 0x80;
  image[p::Rs232RecordOffset(0)] = 0x12;  // send counts and intervals are not the file's
  std::error_code error;
  const auto result = projector::ImportProtocolFile(image.data(), file, error);
  ASSERT_TRUE(result) << error.message();
  EXPECT_EQ(result->name, "Hall 2");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result->image.data() + p::kProjectorName)), "Hall 2");
  EXPECT_EQ(result->image[p::kProjectorFlags], 0x80);  // back to hexadecimal, other bits kept
  EXPECT_EQ(result->image[p::kProjectorBaudIndex], 6);
  // The frame byte packs three list indices: data bits in bit 0, stop bits from bit 1, parity from
  // bit 3. Here 8, "2" and EVEN give 0 | 4 | 8 = 0x0C.
  EXPECT_EQ(result->image[p::kProjectorLineFrame], (2 << 1) | (1 << 3));
  EXPECT_EQ(result->editor.rows[0].text, "01 02 0d");   // the edits keep the file's text
  EXPECT_EQ(result->editor.rows[2].text, "A1 02 01 0D");  // empty INPUT_01: INPUT_RGB
  EXPECT_EQ(result->editor.rows[3].text, "B1");           // INPUT_02 wins over INPUT_VIDEO
  EXPECT_FALSE(result->editor.character_mode);

  const std::uint8_t* power_on = result->image.data() + p::Rs232RecordOffset(0);
  // Timing, length, then 19 command bytes. The initializer leaves the last 16 zero, so the
  // comparison also demands that unused command bytes are cleared.
  const std::uint8_t unit[21] = {0x12, 3, 0x01, 0x02, 0x0D};
  EXPECT_EQ(std::memcmp(power_on, unit, sizeof unit), 0);

  // Four writes come first, then two for each of the 8 records: one at its timing byte, one at the
  // byte after. With 21 bytes a record, the last starts at 0x126 + 7 * 21 = 0x1B9, so its second
  // write is at 0x1BA.
  ASSERT_EQ(result->writes.size(), 20u);
  EXPECT_EQ(result->writes[0].address, 0x112);
  EXPECT_EQ(result->writes[1].address, 0x102);
  EXPECT_EQ(result->writes[2].address, 0x100);
  EXPECT_EQ(result->writes[3].address, 0x101);
  EXPECT_EQ(result->writes[4].address, 0x126);
  EXPECT_EQ(result->writes[4].data, std::vector<std::uint8_t>{0x12});
  EXPECT_EQ(result->writes[19].address, 0x1BA);
}

TEST_F(ProtocolFileIo, ImportOfAFileThatCannotBeReadChangesNothing) {
  Image image{};
  std::error_code error;
  EXPECT_FALSE(projector::ImportProtocolFile(image.data(), File("missing.ini"), error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(projector::ImportProtocolFile(image.data(), folder_.path(), error));  // a folder
  EXPECT_TRUE(error);

  // What is not a protocol file is refused: it would empty every command and rename the
  // projector after the file.
  const struct {
    const char* name;
    // The binary case holds NUL bytes, so it passes its length: 6 bytes before the section, 12 for
    // the section line and 12 for the key line make 30. Without it the string would end at the
    // first NUL.
    std::string bytes;
    // The binary case has a valid section and key, so the text check has to take precedence for
    // kNotText to be reported.
    projector::ProtocolFileError why;
  } refused[] = {
      {"empty", "", projector::ProtocolFileError::kNoProjectorSection},
      {"README", "# Orvane\n\nConfigures the room controller.\nkey=value\n", projector::ProtocolFileError::kNoProjectorSection},
      {"other section", "[OTHER]\nPOWER_ON=01\n", projector::ProtocolFileError::kNoProjectorSection},
      {"no key", "[PROJECTOR]\nNAME=x\n", projector::ProtocolFileError::kNoProjectorKey},
      {"binary", std::string("\x7F" "ELF\0\0[PROJECTOR]\nPOWER_ON=01\n", 30), projector::ProtocolFileError::kNotText},
  };
  for (const auto& c : refused) {
    const auto file = File(c.name);
    WriteFile(file, c.bytes);
    EXPECT_FALSE(projector::ImportProtocolFile(image.data(), file, error)) << c.name;
    EXPECT_EQ(error, make_error_code(c.why)) << c.name << ": " << error.message();
    EXPECT_NE(error.message().find("not a protocol file"), std::string::npos) << c.name;
  }

  // Inside a real [PROJECTOR] section, missing keys take the defaults: 9600,8,1,0 and
  // empty commands.
  const auto partial = File("partial.ini");
  // One known key is enough for acceptance, even with an empty value.
  WriteFile(partial, "[Projector]\nVIDEO_CUT=\n");
  const auto result = projector::ImportProtocolFile(image.data(), partial, error);
  ASSERT_TRUE(result) << error.message();
  // A missing SERIAL_INFO selects the defaults, whereas empty text given to ApplySerialInfo clears
  // the lists to -1.
  EXPECT_EQ(result->editor.line, (LineSelections{4, 0, 0, 0}));
  EXPECT_EQ(result->image[p::Rs232RecordOffset(0) + p::kRecordLength], 0);
}

TEST_F(ProtocolFileIo, ExportOntoAnExistingFileReplacesItsKeysWhereTheyStandAndKeepsTheRest) {
  const auto file = File("set.ini");
  WriteFile(file,
            "; installer notes\n"
            "[ROOM]\n"
            "building=B\n"
            "[PROJECTOR]\n"
            "POWER_ON=old\n"
            "MODEL=X-100\n");
  projector::EditorState editor;
  editor.line = {6, 0, 0, 1};
  editor.rows[0].text = "A0 01 01 0D";
  editor.rows[2].text = "A1 02 01 0D";
  editor.rows[3].text = "A1 02 02 0D";
  const projector::ExportResult result = projector::ExportProtocolFile(editor, file);
  ASSERT_TRUE(result.written) << result.error.message();
  EXPECT_FALSE(result.defaulted_line_setting);
  // Keys the section lacked are appended in a fixed order, empty commands included. Rows 2 and 3
  // are written under both names that import accepts, INPUT_01 with INPUT_RGB and INPUT_02 with
  // INPUT_VIDEO.
  EXPECT_EQ(ReadFile(file),
            "; installer notes\n"
            "[ROOM]\n"
            "building=B\n"
            "[PROJECTOR]\n"
            "POWER_ON=A0 01 01 0D\n"
            "MODEL=X-100\n"
            "SERIAL_INFO=19200,8,1,2\n"
            "POWER_OFF=\n"
            "INPUT_01=A1 02 01 0D\n"
            "INPUT_RGB=A1 02 01 0D\n"
            "INPUT_02=A1 02 02 0D\n"
            "INPUT_VIDEO=A1 02 02 0D\n"
            "INPUT_03=\n"
            "INPUT_04=\n"
            "VIDEO_CUT=\n"
            "VIDEO_SHOW=\n");
}

TEST_F(ProtocolFileIo, ExportRefusesFilesItCannotReadOrWrite) {
  projector::EditorState editor;
  // A folder in place of the file, and a file in a folder that does not exist.
  EXPECT_FALSE(projector::ExportProtocolFile(editor, folder_.path()).written);
  const auto result = projector::ExportProtocolFile(editor, File("no/such/folder.ini"));
  EXPECT_FALSE(result.written);
  EXPECT_TRUE(result.error);
  editor.rows[0].text = "01\n02";  // a line break no INI line can hold
  // The refusal has to come from the text: written out, 02 would stand on a line of its own.
  EXPECT_FALSE(projector::ExportProtocolFile(editor, File("x.ini")).written);
}

TEST_F(ProtocolFileIo, ExportedFilesImportToTheSameCommandsInBothDisplayModes) {
  Image image{};
  image[p::kProjectorBaudIndex] = 9;                      // 56000
  image[p::kProjectorLineFrame] = 1 | (3 << 1) | (2 << 3);  // 9, "1.5", ODD
  for (int k = 0; k < 8; ++k) {
    std::uint8_t* record = image.data() + p::Rs232RecordOffset(k);
    record[p::kRecordTiming] = static_cast<std::uint8_t>(k);
    record[p::kRecordLength] = static_cast<std::uint8_t>(2 * k + 5);
    // Lengths run from 5 to 19, which fills the command field. Steps of 37 modulo 256 mix control
    // codes, printable characters and bytes above 0x7F: record 0 is 1D 42 67 8C B1, so the
    // character form must carry more than plain text.
    for (int i = 0; i < 2 * k + 5; ++i) record[p::kRecordCommand + i] = static_cast<std::uint8_t>(0x1D + 37 * i + k);
  }
  for (bool characters : {false, true}) {
    SCOPED_TRACE(characters);
    image[p::kProjectorFlags] = characters ? p::kProjectorShowAsText : 0;
    const auto file = File(characters ? "chars.ini" : "hex.ini");
    ASSERT_TRUE(projector::ExportProtocolFile(image.data(), file).written);
    std::error_code error;
    const auto imported = projector::ImportProtocolFile(image.data(), file, error);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->editor.line, (LineSelections{9, 1, 3, 2}));
    // This compares the timing bytes too, although the file does not hold them: import takes them
    // from the image it is given, here the exported one.
    EXPECT_EQ(std::memcmp(imported->image.data() + p::kRs232Records, image.data() + p::kRs232Records,
                          p::kRs232RecordSize * p::kRs232RecordCount),
              0);
    // The editor keeps the file's texts: what was exported, in the mode it was shown.
    EXPECT_EQ(imported->editor.rows, projector::EditorStateFromImage(image.data()).rows);
  }

  // A list without selection exports its default and says so.
  image[p::kProjectorBaudIndex] = 0xFF;
  const projector::ExportResult result = projector::ExportProtocolFile(image.data(), File("default.ini"));
  EXPECT_TRUE(result.defaulted_line_setting);
  std::error_code error;
  // The rate alone takes its default; 9, "1.5" and ODD still come from the frame byte set at the
  // top, 1 | 6 | 16 = 0x17.
  EXPECT_EQ(platform::IniFile::Load(File("default.ini"), error)->Get("PROJECTOR", "SERIAL_INFO", ""),
            "9600,9,1.5,1");
}

}  // namespace
