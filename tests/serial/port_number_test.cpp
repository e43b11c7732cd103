/*
 * Checks the numbering that ties serial devices to ports 1 to 255. Names of the ttyS, ttyUSB and
 * ttyACM families have fixed numbers, 64 for each family, convertible both ways. Other paths get
 * numbers from 193 upwards in list order. SplitDeviceList turns a colon-separated string into such
 * paths.
 */
#include "serial/port_number.h"

#include <gtest/gtest.h>

namespace {

using serial::PortEntry;

TEST(PortNumberTest, FixedNumbersFollowTheDeviceName) {
  // Zero means no fixed number. An index stops at 63 because ttyS64 would otherwise take 65, which
  // belongs to ttyUSB0.
  const std::pair<const char*, int> rows[] = {
      {"ttyS0", 1},          {"/dev/ttyS0", 1},     {"ttyS9", 10},        {"ttyS63", 64},
      {"ttyUSB0", 65},       {"/dev/ttyUSB3", 68},  {"ttyUSB63", 128},    {"ttyACM0", 129},
      {"ttyACM63", 192},     {"ttyS64", 0},         {"ttyUSB64", 0},      {"ttyS01", 0},
      {"ttyS", 0},           {"ttyS1a", 0},         {"ttyS-1", 0},        {"ttyAMA0", 0},
      {"/dev/pts/7", 0},     {"/dev/ttyS0/x", 0},   {"ttyusb0", 0},       {"", 0},
  };
  for (const auto& [name, number] : rows) EXPECT_EQ(serial::FixedPortNumber(name), number) << name;
}

TEST(PortNumberTest, EveryFixedNumberMapsBackToItsDevice) {
  for (int port = serial::kFirstPort; port < serial::kFirstExplicitPort; ++port) {
    const std::string name = serial::FixedPortDeviceName(port);
    ASSERT_FALSE(name.empty()) << port;
    EXPECT_EQ(serial::FixedPortNumber(name), port) << name;
  }
  EXPECT_EQ(serial::FixedPortDeviceName(1), "ttyS0");
  EXPECT_EQ(serial::FixedPortDeviceName(65), "ttyUSB0");
  EXPECT_EQ(serial::FixedPortDeviceName(192), "ttyACM63");
  for (int port : {0, -1, 193, 255, 256}) EXPECT_EQ(serial::FixedPortDeviceName(port), "") << port;
}

TEST(PortNumberTest, OthersAreNumberedInListOrderAndTheResultIsSorted) {
  // /tmp/x/ttyUSB0 does not count as ttyUSB0: outside /dev it takes the next free number, 195.
  const auto entries = serial::AssignPortNumbers(
      {"/dev/pts/3", "/dev/ttyUSB0", "/dev/pts/5", "/dev/ttyS2", "/tmp/x/ttyUSB0", "/dev/ttyAMA0"});
  const std::vector<PortEntry> expected = {
      {3, "/dev/ttyS2"},       {65, "/dev/ttyUSB0"},      {193, "/dev/pts/3"},
      {194, "/dev/pts/5"},     {195, "/tmp/x/ttyUSB0"},   {196, "/dev/ttyAMA0"},
  };
  EXPECT_EQ(entries, expected);
}

TEST(PortNumberTest, DevicesBeyondPort255AreLeftOut) {
  std::vector<std::string> paths;
  // Ports 193 to 255 hold 63 devices, so pts/0 to pts/62 fit and the last seven drop out. With
  // ttyS0 on its fixed number that makes 64 entries.
  for (int i = 0; i < 70; ++i) paths.push_back("/dev/pts/" + std::to_string(i));
  paths.push_back("/dev/ttyS0");
  const auto entries = serial::AssignPortNumbers(paths);
  ASSERT_EQ(entries.size(), 64u);
  EXPECT_EQ(entries.front(), (PortEntry{1, "/dev/ttyS0"}));
  EXPECT_EQ(entries.back(), (PortEntry{255, "/dev/pts/62"}));
}

TEST(PortNumberTest, SplitsTheDeviceList) {
  using List = std::vector<std::string>;
  // Empty items are dropped, and a bare name is put below the device folder, /dev unless another
  // is given.
  EXPECT_EQ(serial::SplitDeviceList("/dev/pts/3::ttyUSB0:"), (List{"/dev/pts/3", "/dev/ttyUSB0"}));
  EXPECT_EQ(serial::SplitDeviceList("ttyS4", "/fake/dev"), (List{"/fake/dev/ttyS4"}));
  EXPECT_EQ(serial::SplitDeviceList(""), List{});
  EXPECT_EQ(serial::SplitDeviceList(":"), List{});
}

}  // namespace
