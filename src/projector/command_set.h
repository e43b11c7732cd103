#pragma once
// The RS-232 command set as the command editor holds it (line-setting lists, display mode,
// eight command rows) and the block writes that store it in the settings image. Widget
// free, so the editor, the protocol file import and the command-line tool share it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/settings_image.h"

namespace projector {

inline constexpr int kRowCount = 8;  // power on, power off, input 1-4, video cut, video show

// Run-command selector of each row, the same for RS-232 and PJLink.
inline constexpr std::array<std::uint8_t, kRowCount> kRowSelectors = {1, 0, 17, 18, 19, 20, 33, 34};

inline constexpr int kSendCountEntries = 4;   // "1" .. "4"
inline constexpr int kIntervalEntries = 10;   // "0.5" .. "5.0"
inline constexpr int kDataBitsEntries = 2;    // "8", "9"
inline constexpr int kStopBitsEntries = 4;    // "1", "0.5", "2", "1.5"
inline constexpr int kParityEntries = 3;      // "NONE", "EVEN", "ODD"
inline constexpr std::array<int, kDataBitsEntries> kDataBits = {8, 9};
inline constexpr std::array<const char*, kStopBitsEntries> kStopBitsTexts = {"1", "0.5", "2", "1.5"};
inline constexpr std::array<const char*, kParityEntries> kParityTexts = {"NONE", "EVEN", "ODD"};

// The selected entry of each line-setting list; -1 when the list has no selection.
struct LineSelections {
  int baud = -1;       // into protocol::kProjectorBaudRates
  int data_bits = -1;
  int stop_bits = -1;
  int parity = -1;     // 0 NONE, 1 EVEN, 2 ODD, as the image stores it
  bool operator==(const LineSelections&) const = default;
};

struct CommandRow {
  std::string text;     // the edit's text, UTF-8, as typed or shown
  int send_count = -1;  // list selection, -1 none
  int interval = -1;
  bool operator==(const CommandRow&) const = default;
};

struct EditorState {
  LineSelections line;
  bool character_mode = false;  // the "as characters" check box
  std::array<CommandRow, kRowCount> rows;
  bool operator==(const EditorState&) const = default;
};

// One block-write request: `data` are the image bytes of the run after the change.
struct BlockWrite {
  std::uint16_t address = 0;
  int offset = 0;  // image offset of the first byte
  std::vector<std::uint8_t> data;
  int wait_ms = 0;  // the default wait of a block write of this length
  bool operator==(const BlockWrite&) const = default;
};

// Controller address of byte 0 of record k (0..7); its 20-byte unit starts one later.
constexpr std::uint16_t RecordAddress(int k) { return static_cast<std::uint16_t>(0x126 + 21 * k); }

// The write of image bytes [offset, offset + length) of block 0x100.
BlockWrite MakeWrite(const std::uint8_t* image, int offset, int length);

// What the editor shows of `image`, starting from the lists as they were: a stored value
// that no entry has keeps that list's selection from `before`. A stored length above 19
// shows the record's 19 bytes; nothing past the record is read.
EditorState EditorStateFromImage(const std::uint8_t* image, const EditorState& before = {});

// Byte 0 of a record: send-count index in bits 4-7, interval index in bits 0-3; a list
// without selection (-1) puts all ones there.
std::uint8_t TimingByte(int send_count, int interval);
// The format byte with the three lists' indexes (all ones for a list without selection);
// bits 5-7 keep their value from `current`.
std::uint8_t FormatByte(std::uint8_t current, const LineSelections& line);
// The baud-rate byte: the index, or 0xFF without selection.
std::uint8_t BaudByte(const LineSelections& line);

// Row `row` (1..8): stores in `image` what differs (everything when forced) and returns
// the writes in order: byte 0 alone at the record's address, then the 20-byte unit of
// length and bytes.
std::vector<BlockWrite> WriteCommandRow(std::uint8_t* image, int row, const CommandRow& command, bool force);

// Everything, forced, in the controller's order: the name (0x112, 20), the flags byte
// (0x102), the baud-rate byte (0x100), the format byte (0x101), then each row's byte 0
// and unit. 4 + 16 writes.
std::vector<BlockWrite> WriteAll(std::uint8_t* image, const EditorState& editor);

// The projector name: `utf8` cut at a character boundary to at most 19 bytes. Stores it
// and returns the 20-byte write when it differs from the stored name, nothing otherwise.
std::vector<BlockWrite> CommitName(std::uint8_t* image, std::string_view utf8);

// PJLink: the AV-mute target of the two check boxes ('0' none .. '3' both).
std::uint8_t AvMuteTarget(bool video, bool audio);
// PJLink: an input number's two bytes, the low 8 bits of the first two UTF-16 characters,
// zero for a missing one.
std::array<std::uint8_t, 2> InputNumberBytes(std::u16string_view text);

}  // namespace projector
