// The command set's writes: what each edit stores in the image, and the order of WriteAll.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "projector/command_set.h"
#include "protocol/settings_image.h"

namespace {

namespace p = protocol;
using projector::BlockWrite;

using Image = std::array<std::uint8_t, p::kImageSize>;

std::vector<std::pair<int, std::size_t>> Runs(const std::vector<BlockWrite>& writes) {
  std::vector<std::pair<int, std::size_t>> runs;
  for (const BlockWrite& w : writes) runs.emplace_back(w.address, w.data.size());
  return runs;
}

TEST(CommandSet, RowWritesOnlyWhatDiffersAndTheUnitHasItsLengthFirst) {
  Image image{};
  projector::CommandRow row{"01 02 0d", 0, 0};
  // Timing byte 00 already matches: only the 20-byte unit goes out, at 0x127.
  auto writes = projector::WriteCommandRow(image.data(), 1, row, false);
  ASSERT_EQ(Runs(writes), (decltype(Runs(writes)){{0x127, 20}}));
  std::vector<std::uint8_t> unit(20, 0);
  unit[0] = 3, unit[1] = 0x01, unit[2] = 0x02, unit[3] = 0x0D;
  EXPECT_EQ(writes[0].data, unit);
  EXPECT_EQ(writes[0].wait_ms, 600);
  EXPECT_TRUE(projector::WriteCommandRow(image.data(), 1, row, false).empty());

  // Send count 3, interval 1.5 s on row 2: one byte 0x22 at the record's address.
  row = {"", 2, 2};
  writes = projector::WriteCommandRow(image.data(), 2, row, false);
  ASSERT_EQ(Runs(writes), (decltype(Runs(writes)){{0x13B, 1}}));
  EXPECT_EQ(writes[0].data[0], 0x22);
  EXPECT_EQ(image[p::Rs232RecordOffset(1)], 0x22);

  // Forced: both, byte 0 first, even when nothing changed.
  EXPECT_EQ(Runs(projector::WriteCommandRow(image.data(), 8, {"", 0, 0}, true)),
            (decltype(Runs(writes)){{0x1B9, 1}, {0x1BA, 20}}));
}

TEST(CommandSet, WriteAllSendsNameFlagsLineSettingsThenEveryRowInOrder) {
  Image image{};
  image[p::kProjectorFlags] = 0xF1;      // PJLink bit and unnamed bits stay
  image[p::kProjectorLineFrame] = 0xE0;  // bits 5-7 stay
  projector::EditorState editor;
  editor.character_mode = true;
  editor.line = {6, 0, 2, 1};  // 19200, 8, "2", EVEN
  for (auto& row : editor.rows) row = {"41", 3, 9};
  const auto writes = projector::WriteAll(image.data(), editor);

  std::vector<std::pair<int, std::size_t>> expected = {{0x112, 20}, {0x102, 1}, {0x100, 1}, {0x101, 1}};
  for (int k = 0; k < 8; ++k) {
    expected.emplace_back(projector::RecordAddress(k), 1);
    expected.emplace_back(projector::RecordAddress(k) + 1, 20);
  }
  EXPECT_EQ(Runs(writes), expected);
  EXPECT_EQ(image[p::kProjectorFlags], 0xF3);
  EXPECT_EQ(image[p::kProjectorBaudIndex], 6);
  EXPECT_EQ(image[p::kProjectorLineFrame], 0xE0 | (2 << 1) | (1 << 3));
  EXPECT_EQ(image[p::Rs232RecordOffset(7)], 0x39);

  // Lists without selection: 0xFF as the rate, all ones in the three fields, 0xFF timing.
  editor.line = {};
  editor.rows[0] = {"", -1, -1};
  image[p::kProjectorLineFrame] = 0x00;
  projector::WriteAll(image.data(), editor);
  EXPECT_EQ(image[p::kProjectorBaudIndex], 0xFF);
  EXPECT_EQ(image[p::kProjectorLineFrame], 0x1F);
  EXPECT_EQ(image[p::Rs232RecordOffset(0)], 0xFF);
}

TEST(CommandSet, EditorShowsTheImageAndKeepsListsForValuesWithoutEntry) {
  Image image{};
  image[p::kProjectorBaudIndex] = 0xFF;
  image[p::kProjectorLineFrame] = 3 << 3;  // parity index 3: no such entry
  std::uint8_t* record = image.data() + p::Rs232RecordOffset(0);
  record[p::kRecordTiming] = 0xAB;         // count 10, interval 11: no such entries
  record[p::kRecordLength] = 200;          // shown as the record's 19 bytes
  std::memset(record + p::kRecordCommand, 0x41, 19);
  image[p::Rs232RecordOffset(1)] = 0x41;   // 'A' of the next record must not show
  projector::EditorState before;
  before.line = {4, 1, 1, 2};
  before.rows[0].send_count = 1;
  before.rows[0].interval = 5;
  const projector::EditorState shown = projector::EditorStateFromImage(image.data(), before);
  EXPECT_EQ(shown.line, (projector::LineSelections{4, 0, 0, 2}));
  EXPECT_EQ(shown.rows[0].send_count, 1);
  EXPECT_EQ(shown.rows[0].interval, 5);
  EXPECT_EQ(shown.rows[0].text, "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41");
}

TEST(CommandSet, NameIsCutAtACharacterBoundaryAndUnchangedSendsNothing) {
  Image image{};
  auto writes = projector::CommitName(image.data(), "Room A");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, 0x112);
  std::vector<std::uint8_t> expected = {0x52, 0x6F, 0x6F, 0x6D, 0x20, 0x41};
  expected.resize(20, 0);
  EXPECT_EQ(writes[0].data, expected);
  EXPECT_TRUE(projector::CommitName(image.data(), "Room A").empty());

  // Seven three-byte characters: six fit in 19 bytes.
  writes = projector::CommitName(image.data(), "강의실강의실강");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(writes[0].data.data())), "강의실강의실");
  EXPECT_EQ(writes[0].data[18], 0);
  EXPECT_EQ(writes[0].data[19], 0);

  writes = projector::CommitName(image.data(), "");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].data, std::vector<std::uint8_t>(20, 0));
}

TEST(CommandSet, PjlinkAvMuteAndInputNumbers) {
  EXPECT_EQ(projector::AvMuteTarget(true, true), '3');
  EXPECT_EQ(projector::AvMuteTarget(false, true), '2');
  EXPECT_EQ(projector::AvMuteTarget(true, false), '1');
  EXPECT_EQ(projector::AvMuteTarget(false, false), '0');
  EXPECT_EQ(projector::InputNumberBytes(u"3"), (std::array<std::uint8_t, 2>{0x33, 0x00}));
  EXPECT_EQ(projector::InputNumberBytes(u"31"), (std::array<std::uint8_t, 2>{0x33, 0x31}));
  EXPECT_EQ(projector::InputNumberBytes(u""), (std::array<std::uint8_t, 2>{0x00, 0x00}));
}

}  // namespace
