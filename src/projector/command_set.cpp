/*
 * Turns editor selections and texts into bytes of the controller image and into the block writes
 * that send them. The write functions change the image first and then copy the changed range into
 * a BlockWrite, so image and queued data agree. WriteCommandRow and CommitName skip what is
 * already stored, while WriteAll sends its blocks regardless. EditorStateFromImage goes the other
 * way, from image to editor.
 */
#include "projector/command_set.h"

#include <algorithm>
#include <cstring>

#include "platform/text_field.h"
#include "projector/command_text.h"
#include "protocol/frame.h"

namespace projector {
namespace p = protocol;

namespace {

constexpr int kUnitSize = 1 + p::kRecordCommandMax;  // length byte and the command bytes

// The selection the editor shows for a stored index: the index when the list has that
// entry, else the selection it had.
int Pick(int stored, int entries, int before) { return stored >= 0 && stored < entries ? stored : before; }

}  // namespace

// Copies the bytes at the time of the call: the image must already hold the new values, and later
// changes to it do not reach this write.
BlockWrite MakeWrite(const std::uint8_t* image, int offset, int length) {
  BlockWrite write;
  write.address = static_cast<std::uint16_t>(p::AddressOfOffset(offset));
  write.offset = offset;
  write.data.assign(image + offset, image + offset + length);
  write.wait_ms = p::DefaultBlockWriteWait(static_cast<std::size_t>(length));
  return write;
}

// Starts as a copy of the earlier state because stored indexes can lie outside a list; those
// selections then stay as they were. Row texts and the character mode are always taken from the
// image.
EditorState EditorStateFromImage(const std::uint8_t* image, const EditorState& before) {
  EditorState state = before;
  state.character_mode = (image[p::kProjectorFlags] & p::kProjectorShowAsText) != 0;
  const std::uint8_t line = image[p::kProjectorLineFrame];
  state.line.baud = Pick(image[p::kProjectorBaudIndex], static_cast<int>(p::kProjectorBaudRates.size()), before.line.baud);
  state.line.data_bits = Pick((line & p::kLineDataBitsMask) >> p::kLineDataBitsShift, kDataBitsEntries, before.line.data_bits);
  state.line.stop_bits = Pick((line & p::kLineStopBitsMask) >> p::kLineStopBitsShift, kStopBitsEntries, before.line.stop_bits);
  state.line.parity = Pick((line & p::kLineParityMask) >> p::kLineParityShift, kParityEntries, before.line.parity);
  for (int k = 0; k < kRowCount; ++k) {
    const std::uint8_t* record = image + p::Rs232RecordOffset(k);
    // The length byte comes from the controller and may exceed the command area, so it is capped
    // before the bytes are read.
    const std::size_t length = std::min<std::size_t>(record[p::kRecordLength], p::kRecordCommandMax);
    CommandRow& row = state.rows[static_cast<std::size_t>(k)];
    row.text = BytesToText(record + p::kRecordCommand, length, state.character_mode);
    const std::uint8_t timing = record[p::kRecordTiming];
    // row still holds the earlier selection here, copied from before, which makes it the fallback.
    row.send_count = Pick((timing & p::kRecordCountMask) >> p::kRecordCountShift, kSendCountEntries, row.send_count);
    row.interval = Pick(timing & p::kRecordIntervalMask, kIntervalEntries, row.interval);
  }
  return state;
}

// Send count goes into the high four bits and interval into the low four: 2 and 5 give 0x25. A
// missing selection (-1) fills its half with ones, so -1 and 5 give 0xF5.
std::uint8_t TimingByte(int send_count, int interval) {
  return static_cast<std::uint8_t>(((static_cast<unsigned>(send_count) << 4) & 0xF0) |
                                   (static_cast<unsigned>(interval) & 0x0F));
}

std::uint8_t FormatByte(std::uint8_t current, const LineSelections& line) {
  // A list without selection (-1) puts all ones into its bits.
  const auto bits = [](int index, std::uint8_t mask, int shift) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(index) << shift) & mask);
  };
  const std::uint8_t ours = p::kLineDataBitsMask | p::kLineStopBitsMask | p::kLineParityMask;
  // Bits outside the three masks are carried over from the current byte.
  return static_cast<std::uint8_t>((current & ~ours) | bits(line.data_bits, p::kLineDataBitsMask, p::kLineDataBitsShift) |
                                   bits(line.stop_bits, p::kLineStopBitsMask, p::kLineStopBitsShift) |
                                   bits(line.parity, p::kLineParityMask, p::kLineParityShift));
}

std::uint8_t BaudByte(const LineSelections& line) {
  return line.baud < 0 ? p::kNoBaudIndex : static_cast<std::uint8_t>(line.baud);
}

// Updates one record, with row counted from 1, and returns the writes for the parts that changed:
// timing first, then length and command as one block. A row out of range gives no writes and
// leaves the image alone; force produces both writes even when nothing differs.
std::vector<BlockWrite> WriteCommandRow(std::uint8_t* image, int row, const CommandRow& command, bool force) {
  std::vector<BlockWrite> writes;
  if (row < 1 || row > kRowCount) return writes;
  const int offset = p::Rs232RecordOffset(row - 1);
  std::uint8_t* record = image + offset;
  const std::uint8_t timing = record[p::kRecordTiming];
  // A selection of -1 cannot equal a masked field, so a row with an unselected list has its timing
  // written on every call.
  const bool timing_same = command.send_count == ((timing & p::kRecordCountMask) >> p::kRecordCountShift) &&
                           command.interval == (timing & p::kRecordIntervalMask);
  if (force || !timing_same) {
    record[p::kRecordTiming] = TimingByte(command.send_count, command.interval);
    writes.push_back(MakeWrite(image, offset + p::kRecordTiming, 1));
  }
  const CommandBytes bytes = TextToBytes(std::string_view(command.text));
  // Built in the record's own layout, length byte directly followed by the command area, so that
  // one compare and one copy cover both.
  std::uint8_t unit[kUnitSize] = {};
  unit[0] = static_cast<std::uint8_t>(bytes.length);
  std::memcpy(unit + 1, bytes.bytes.data(), bytes.bytes.size());
  // Compares the whole command area, not just the used length, so differing bytes behind a short
  // command also cause a write.
  if (!force && std::memcmp(unit, record + p::kRecordLength, kUnitSize) == 0) return writes;
  std::memcpy(record + p::kRecordLength, unit, kUnitSize);
  writes.push_back(MakeWrite(image, offset + p::kRecordLength, kUnitSize));
  return writes;
}

// Sends the name as the image holds it, since the editor state supplies none, then flags, baud
// rate, line frame and the rows. With force set, each row adds two writes, which makes 4 + 2 *
// kRowCount in total.
std::vector<BlockWrite> WriteAll(std::uint8_t* image, const EditorState& editor) {
  std::vector<BlockWrite> writes;
  writes.push_back(MakeWrite(image, p::kProjectorName, p::kProjectorNameSize));
  std::uint8_t& flags = image[p::kProjectorFlags];
  // Only the text display bit changes; the same byte also carries the PJLink method flag.
  flags = static_cast<std::uint8_t>(editor.character_mode ? (flags | p::kProjectorShowAsText)
                                                          : (flags & ~p::kProjectorShowAsText));
  writes.push_back(MakeWrite(image, p::kProjectorFlags, 1));
  image[p::kProjectorBaudIndex] = BaudByte(editor.line);
  writes.push_back(MakeWrite(image, p::kProjectorBaudIndex, 1));
  image[p::kProjectorLineFrame] = FormatByte(image[p::kProjectorLineFrame], editor.line);
  writes.push_back(MakeWrite(image, p::kProjectorLineFrame, 1));
  for (int row = 1; row <= kRowCount; ++row) {
    for (BlockWrite& w : WriteCommandRow(image, row, editor.rows[static_cast<std::size_t>(row - 1)], true)) {
      writes.push_back(std::move(w));
    }
  }
  return writes;
}

std::vector<BlockWrite> CommitName(std::uint8_t* image, std::string_view utf8) {
  // Cut to the field size before comparing, so a longer text whose fitted part equals the stored
  // name causes no write.
  const std::string_view fitted = platform::FitUtf8(utf8, p::kProjectorNameSize);
  if (platform::ReadTextField(image + p::kProjectorName, p::kProjectorNameSize) == fitted) return {};
  platform::StoreTextField(image + p::kProjectorName, p::kProjectorNameSize, fitted);
  return {MakeWrite(image, p::kProjectorName, p::kProjectorNameSize)};
}

// Gives the digit that CSubPROJ2::UpdateFromImage reads back into its two boxes; '0' leaves both
// unticked.
std::uint8_t AvMuteTarget(bool video, bool audio) {
  if (video && audio) return '3';
  if (audio) return '2';
  if (video) return '1';
  return '0';
}

// Unused places stay zero, which ends the number when it is read back: "7" gives 0x37 0x00.
// Characters after the second are dropped.
std::array<std::uint8_t, 2> InputNumberBytes(std::u16string_view text) {
  std::array<std::uint8_t, 2> bytes{};
  for (std::size_t i = 0; i < bytes.size() && i < text.size(); ++i) bytes[i] = static_cast<std::uint8_t>(text[i] & 0xFF);
  return bytes;
}

}  // namespace projector
