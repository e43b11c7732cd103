/*
 * Checks how a controller's memory image is turned into named text values and back, and how two
 * images are compared and merged. The first tests establish that the settings table covers the
 * image without overlaps, which the later ones build on. The value tests store text into an image
 * filled with a known pattern and look at the bytes, then read the text back, so a change to a
 * neighbouring bit shows up. The last tests follow a restore: Compare lists what differs,
 * PlanWrites turns the chosen settings into block writes, and MergeChosen builds the image from
 * which those settings are taken.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "config/configuration_diff.h"
#include "config/setting_values.h"

using namespace config;

namespace {

// Returns the setting that FindSetting found, not a copy, so its address can be taken and handed
// to PlanWrites or MergeChosen.
const Setting& Named(std::string_view name) {
  const Setting* s = FindSetting(name);
  EXPECT_NE(s, nullptr) << name;
  return *s;
}

std::vector<std::uint8_t> Bytes(const Image& image, int offset, int count) {
  return {image.begin() + offset, image.begin() + offset + count};
}

}  // namespace

// Every bit of the image belongs to exactly one setting, except the bits the controller
// keeps to itself; a gap or an overlap here would lose or garble a value in every file.
TEST(SettingNames, CoverTheImageWithoutOverlap) {
  // Collects for each byte the bits claimed so far. A setting's mask applies to each of its bytes,
  // so an overlap shows as a common bit and a gap as a bit still missing at the end.
  std::vector<unsigned> owned(protocol::kImageSize, 0);
  std::set<std::string_view> names;
  for (const Setting& s : AllSettings()) {
    EXPECT_TRUE(names.insert(s.name).second) << "duplicate " << s.name;
    ASSERT_GE(s.offset, 0);
    ASSERT_LE(s.offset + s.size, protocol::kImageSize) << s.name;
    // First and last byte must be in the same block, because writes are planned per block and one
    // setting would otherwise need two.
    EXPECT_EQ(protocol::BlockOfOffset(s.offset), protocol::BlockOfOffset(s.offset + s.size - 1)) << s.name;
    for (int i = s.offset; i < s.offset + s.size; ++i) {
      EXPECT_EQ(owned[static_cast<std::size_t>(i)] & s.mask, 0u) << s.name << " overlaps at " << i;
      owned[static_cast<std::size_t>(i)] |= s.mask;
    }
  }
  // Maps a byte to the bits that do belong to settings; bytes not listed must be fully owned. For
  // byte 1, 0x1F means that bits 0 to 4 are settings and bits 5 to 7 are not.
  const std::map<int, unsigned> kept_by_controller = {{0, 0x01}, {1, 0x1F}, {2, 0x0F}, {17, 0x03}, {41, 0x1F}, {42, 0x03}};
  for (int i = 0; i < protocol::kImageSize; ++i) {
    const auto it = kept_by_controller.find(i);
    EXPECT_EQ(owned[static_cast<std::size_t>(i)], it == kept_by_controller.end() ? 0xFFu : it->second) << "byte " << i;
  }
  EXPECT_EQ(Named("network.mac").identity, Identity::kMac);
  EXPECT_EQ(Named("network.ip").identity, Identity::kNetwork);
  EXPECT_EQ(Named("web.index").identity, Identity::kNetwork);
  EXPECT_EQ(Named("network.gateway").identity, Identity::kNone);
  EXPECT_EQ(FindSetting("basic.beeep"), nullptr);
}

// `bytes` may cover just the start of a field: the Korean projector name is checked by its first
// three bytes, which are its first character in UTF-8.
struct ValueCase {
  std::string name;
  std::string input;
  std::string shown;  // how the stored value reads back
  int offset;
  std::vector<std::uint8_t> bytes;  // the image bytes afterwards, from `offset`
};

TEST(SettingValues, StoreAndShowEachKind) {
  // Some of the bytes derived: port 4352 is 0x1100, stored low byte first as 00 11. The interval
  // sits in the low half of byte 78 and the count, less one, in the high half, so a count of 3
  // turns 0xFE into 0x2E. Command records are 21 bytes apart: that byte, a length and 19 bytes of
  // data. Hence 78 + 21 * 7 + 1 = 226 for the length in the eighth record.
  const std::vector<ValueCase> cases = {
      {"basic.beep", "true", "true", 0, {0xFF}},  // bits 1-7 were set and stay
      {"basic.beep", "off", "false", 0, {0xFE}},
      {"power.pd_trigger", "1", "true", 1, {0xFE | 0x10}},
      {"motor.on.screen.delay", "12", "12", 5, {12}},
      {"motor.on.screen.delay", " 240 ", "240", 5, {240}},
      {"network.management_port", "4352", "4352", 38, {0x00, 0x11}},
      {"network.ip", "192.168.0.10", "192.168.0.10", 18, {0xC0, 0xA8, 0x00, 0x0A}},
      {"network.mac", "00:1a:2b:3c:4d:5e", "00:1A:2B:3C:4D:5E", 11, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"network.mac", "00-1A-2B-3C-4D-5E", "00:1A:2B:3C:4D:5E", 11, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
      {"rs232.baud", "9600", "9600", 40, {4}},
      {"rs232.baud", "unset", "unset", 40, {0xFF}},
      {"rs232.parity", "even", "EVEN", 41, {0xEE}},  // bits 3-4 = 01 in a byte of 0xFE
      {"rs232.stop_bits", "1.5", "1.5", 41, {0xFE}},
      {"projector.control", "pjlink", "PJLINK", 42, {0xFF}},
      {"rs232.power_on.interval", "1", "1.0", 78, {0xF1}},
      {"rs232.power_on.count", "3", "3", 78, {0x2E}},
      {"rs232.power_on.command", "a0 01  01 0d", "A0 01 01 0D", 79, {4, 0xA0, 0x01, 0x01, 0x0D, 0}},
      {"rs232.video_show.command", "", "", 78 + 21 * 7 + 1, {0, 0, 0}},
      {"pjlink.input1", "3", "3", 49, {'3', 0}},
      {"pjlink.av_mute", "both", "both", 57, {'3'}},
      {"pjlink.port", "65535", "65535", 47, {0xFF, 0xFF}},
      {"projector.name", "회의실 A", "회의실 A", 58, {0xED, 0x9A, 0x8C}},
      {"web.enabled", "true", "true", 246, {1}},
      {"web.host", "mon.example", "mon.example", 249, {'m', 'o', 'n', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0, 0}},
  };
  for (const ValueCase& c : cases) {
    Image image;
    // With 0xFE, bits next to a setting are mostly ones, so clearing them by mistake is noticed.
    // Storing even parity must touch bits 3 and 4 only: 0xFE becomes 0xEE.
    image.fill(0xFE);
    std::string error;
    ASSERT_TRUE(SetByName(c.name, image, c.input, &error)) << c.name << " " << c.input << ": " << error;
    std::string shown;
    ASSERT_TRUE(GetByName(c.name, image, &shown, &error));
    // The value reads back in its standard form, not as typed: " 240 " gives 240 and "off" gives
    // false.
    EXPECT_EQ(shown, c.shown) << c.name << " " << c.input;
    EXPECT_EQ(Bytes(image, c.offset, static_cast<int>(c.bytes.size())), c.bytes) << c.name << " " << c.input;
  }
}

// A value outside what the controller expects reads as "#<raw>" and stores back exactly.
TEST(SettingValues, RawValuesReadBackExactly) {
  // Each value fits its field but has no name or lies out of range: 250 seconds is past the limit,
  // and 0x18 sets both parity bits, a pattern without a name.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"rs232.baud", {20}}, {"motor.off.screen.time", {250}}, {"web.enabled", {2}},
      {"rs232.parity", {0x18}}, {"pjlink.av_mute", {0}}, {"rs232.input2.interval", {0x0C}},
  };
  for (const auto& [name, bytes] : cases) {
    const Setting& s = Named(name);
    Image image{};
    std::copy(bytes.begin(), bytes.end(), image.begin() + s.offset);
    const std::string shown = ValueText(s, image);
    EXPECT_EQ(shown.substr(0, 1), "#") << name;
    // Starts from zeros like `image`, so equality shows both that the raw value is exact and that
    // no other byte was touched.
    Image back{};
    std::string error;
    ASSERT_TRUE(StoreValueText(s, back, shown, &error)) << name << ": " << error;
    EXPECT_EQ(back, image) << name;
  }
}

TEST(SettingValues, BadValuesAreRefusedAndChangeNothing) {
  // Setting, input, and a part of the message that must appear. The message must contain the
  // setting's name too, so that a user can find the faulty entry in a file.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"basic.beep", "maybe", "true or false"},
      {"basic.beep", "#1", "true or false"},  // a bit has no raw form
      {"motor.on.screen.delay", "241", "0 to 240"},
      {"motor.on.screen.delay", "-1", "0 to 240"},
      {"motor.on.screen.delay", "12s", "0 to 240"},
      {"motor.on.screen.delay", "#256", "0 to 240"},
      {"network.management_port", "65536", "0 to 65535"},
      {"network.ip", "192.168.0", "IPv4"},
      {"network.ip", "256.1.1.1", "IPv4"},
      {"network.ip", "1.2.3.4.5", "IPv4"},
      {"network.mac", "00:1A:2B:3C:4D", "MAC"},
      {"network.mac", "00:1A:2B:3C:4D:5G", "MAC"},
      {"rs232.baud", "9601", "one of 600, 1200"},
      {"rs232.parity", "MARK", "NONE, EVEN, ODD"},
      {"rs232.power_on.command", "0D1", "\"0D1\""},
      {"rs232.power_on.command", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13", "at most 19"},
      {"projector.name", "twenty characters!!!", "at most 19 bytes"},
      {"projector.name", "회의실회의실회의", "at most 19 bytes"},  // 8 characters, 24 bytes
      {"web.host", "\xff", "UTF-8"},
      {"pjlink.input1", "123", "at most 2"},
      {"pjlink.input1", "가", "single-byte"},
      // A line break would forge a line of `orvane read`; no text setting stores one.
      {"web.host", "evil\nweb.enabled=false", "control character"},
      {"projector.name", "a\tb", "control character"},
      {"web.path", "/x\r", "control character"},
      {"web.index", "room\x7f", "control character"},
      {"pjlink.input1", "\x1b", "control character"},
      // A right-to-left override shows one host name as another.
      {"web.host", "moc.\xe2\x80\xae" "evil", "control character"},
      {"projector.name", "\xe2\x81\xa6x", "control character"},
      // A lone surrogate from a window field or a file, as Utf8FromUtf16 keeps it.
      {"web.index", "a\xed\xa0\x80", "control character"},
  };
  for (const auto& [name, input, expected] : cases) {
    Image image;
    // A pattern that is neither all zeros nor all ones, so a field cleared or partly written
    // before the refusal would be seen.
    image.fill(0x5A);
    const Image before = image;
    std::string error;
    EXPECT_FALSE(SetByName(name, image, input, &error)) << name << " " << input;
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find(expected), std::string::npos) << name << " " << input << ": " << error;
    EXPECT_EQ(image, before) << name << " " << input;
  }
  std::string error;
  Image image{};
  EXPECT_FALSE(SetByName("basic.beeep", image, "true", &error));
  EXPECT_NE(error.find("unknown setting \"basic.beeep\""), std::string::npos);
}

// Applying the value a field already shows keeps bytes no value shows; a new value
// replaces the whole field.
TEST(SettingValues, ApplyKeepsHiddenBytesUnlessTheValueChanges) {
  const Setting& name = Named("projector.name");
  const Setting& command = Named("rs232.input1.command");
  Image image{};
  // The text ends at the first zero byte, so the field shows "abc" while "xyz" stays hidden behind
  // it. Seven bytes are copied, leaving out the literal's own terminating zero.
  const char stored[] = "abc\0xyz";
  std::copy(stored, stored + 7, image.begin() + name.offset);
  image[command.offset] = 25;  // a length past the record's 19 bytes
  image[command.offset + 1] = 0x41;
  const Image before = image;

  ASSERT_TRUE(ApplyValueText(name, image, "abc", nullptr));
  // The text shown for the broken record is handed straight back. It counts as unchanged, so the
  // impossible length 25 and the byte after it survive.
  ASSERT_TRUE(ApplyValueText(command, image, ValueText(command, image), nullptr));
  EXPECT_EQ(image, before);

  // One changed letter makes it a new value: the field is rewritten and the hidden "xyz" is
  // replaced by zeros.
  ASSERT_TRUE(ApplyValueText(name, image, "abd", nullptr));
  EXPECT_EQ(Bytes(image, name.offset, 8), (std::vector<std::uint8_t>{'a', 'b', 'd', 0, 0, 0, 0, 0}));
}

// Stored by another program, a bidirectional control is shown as '?' as a control byte
// is, so `read` prints no such thing and a backup of it restores (its value unchanged
// keeps the stored bytes).
TEST(SettingValues, StoredBidiControlsAreShownAsOneQuestionMark) {
  const Setting& host = Named("web.host");
  Image image{};
  // The literal is split after \xae because the following b is a hexadecimal digit and would be
  // read as part of the escape.
  const std::string stored = "a\xe2\x80\xae" "b\xe2\x81\xa9\tc";
  std::copy(stored.begin(), stored.end(), image.begin() + host.offset);
  const std::string shown = ValueText(host, image);
  // One mark per character, not per byte: the two three-byte controls and the tab give three
  // marks, one after a and two after b.
  EXPECT_EQ(shown, "a?b??c");
  const Image before = image;
  ASSERT_TRUE(ApplyValueText(host, image, shown, nullptr));
  EXPECT_EQ(image, before);
}

TEST(SettingValues, MalformedUtf8IsShownAsValidText) {
  const Setting& host = Named("web.host");
  Image image{};
  const std::uint8_t bytes[] = {'a', 0xB0, 0xA1, 0xE2, 0x82, 'z'};  // legacy code page, a cut character
  std::copy(std::begin(bytes), std::end(bytes), image.begin() + host.offset);
  // Here each bad byte gets a mark of its own: B0, A1 and the two bytes of the cut character make
  // four.
  EXPECT_EQ(ValueText(host, image), "a????z");
}

TEST(ConfigurationDiff, ListsChangedSettingsAndCountsTheRest) {
  Image controller{};
  Image file = controller;
  ASSERT_TRUE(SetByName("network.ip", file, "10.0.0.7", nullptr));
  ASSERT_TRUE(SetByName("basic.beep", file, "true", nullptr));
  // Bit 7 of byte 0 belongs to no setting, so it must not add an entry to the list of differences.
  file[0] |= 0x80;  // a bit no setting shows
  const Comparison result = Compare(controller, file);
  ASSERT_EQ(result.differ.size(), 2u);
  // Entries come in the order of the settings list, so the beep at byte 0 precedes the address at
  // byte 18 although it was set second.
  EXPECT_EQ(result.differ[0].setting->name, "basic.beep");
  EXPECT_EQ(result.differ[1].setting->name, "network.ip");
  EXPECT_EQ(result.differ[1].controller_value, "0.0.0.0");
  EXPECT_EQ(result.differ[1].file_value, "10.0.0.7");
  EXPECT_EQ(result.same + 2, static_cast<int>(AllSettings().size()));
}

TEST(ConfigurationDiff, PlansOneWritePerBlockTouched) {
  struct Case {
    std::vector<std::string> chosen;
    std::vector<std::tuple<int, int, int>> writes;  // offset, count, address
  };
  // A write runs from the first chosen byte in a block to the last. The IP address starts at 18
  // and the port ends at 39, so one write of 22 bytes covers both and what lies between. In the
  // third case the order of choosing does not matter: bytes 58 to 245 make 188, and three blocks
  // give three writes in image order.
  const std::vector<Case> cases = {
      {{"basic.beep"}, {{0, 1, 0x10}}},
      {{"network.management_port", "network.ip"}, {{18, 22, 0x37}}},
      {{"rs232.video_show.command", "basic.beep", "web.index", "projector.name"},
       {{0, 1, 0x10}, {58, 188, 0x112}, {373, 64, 0x27F}}},
      {{"network.mac"}, {{11, 6, 0x30}}},
      {{"pjlink.input2"}, {{51, 2, 0x10B}}},
  };
  for (const Case& c : cases) {
    std::vector<const Setting*> chosen;
    for (const auto& n : c.chosen) chosen.push_back(&Named(n));
    std::vector<std::tuple<int, int, int>> got;
    for (const BlockWrite& w : PlanWrites(chosen)) got.emplace_back(w.offset, w.count, w.address);
    EXPECT_EQ(got, c.writes) << c.chosen.front();
  }
  // With all settings chosen, each block must be written once, from its base address and over its
  // full size.
  std::vector<const Setting*> all;
  for (const Setting& s : AllSettings()) all.push_back(&s);
  const auto writes = PlanWrites(all);
  ASSERT_EQ(writes.size(), protocol::kImageBlocks.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].address, protocol::kImageBlocks[i].base_address);
    EXPECT_EQ(writes[i].count, protocol::kImageBlocks[i].size);
  }
}

// A planned write can span settings that were not chosen, so the merged image must hold the
// controller's current values for them. With all zeros against all ones, a bit taken from the
// wrong side is visible at once.
TEST(ConfigurationDiff, MergeTakesOnlyTheChosenBits) {
  Image current;
  current.fill(0x00);
  Image file;
  file.fill(0xFF);
  const std::vector<const Setting*> chosen = {&Named("power.start.pd"), &Named("network.ip")};
  const Image merged = MergeChosen(current, file, chosen);
  // power.start.pd is bit 0 of byte 1; the other seven bits keep the controller's zeros.
  EXPECT_EQ(merged[1], 0x01);
  // The address fills bytes 18 to 21; bytes 17 and 22 are included to show that its neighbours
  // stay untouched.
  EXPECT_EQ(Bytes(merged, 17, 6), (std::vector<std::uint8_t>{0, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
}
