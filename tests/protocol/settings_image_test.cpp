/*
 * Checks the map between controller addresses and offsets in the settings image. The image packs
 * its blocks without gaps into offsets 0 to 436, while their addresses leave holes: 0x4C is offset
 * 39, and the next byte, offset 40, is at 0x100. An address in a hole gives an empty optional, and
 * an offset outside the image gives -1.
 */
#include "protocol/settings_image.h"

#include <gtest/gtest.h>

namespace protocol {
namespace {

struct AddressCase {
  std::uint16_t address;
  int offset;
};

// Block edges and a few inner addresses, both ways round.
constexpr AddressCase kMapped[] = {
    {0x10, 0},   {0x11, 1},    {0x20, 2},    {0x24, 6},    {0x28, 10},  {0x30, 11},
    {0x31, 12},  {0x4B, 38},   {0x4C, 39},   {0x100, 40},  {0x105, 45}, {0x112, 58},
    {0x1CD, 245}, {0x200, 246}, {0x203, 249}, {0x2BE, 436},
};

TEST(AddressMap, AddressAndOffsetMapBothWays) {
  for (const AddressCase& c : kMapped) {
    EXPECT_EQ(OffsetOfAddress(c.address), c.offset) << std::hex << c.address;
    EXPECT_EQ(AddressOfOffset(c.offset), c.address) << c.offset;
  }
}

TEST(AddressMap, AddressesBetweenBlocksHaveNoOffset) {
  // Mostly the neighbours of block edges: 0x29 follows the last byte of the block at 0x20, and
  // 0x2F comes just before the block at 0x30.
  for (std::uint16_t address : {0x00, 0x0F, 0x12, 0x1F, 0x29, 0x2F, 0x4D, 0xFF, 0x1CE, 0x1FF,
                                0x2BF, 0xFFFF}) {
    EXPECT_FALSE(OffsetOfAddress(address).has_value()) << std::hex << address;
  }
}

TEST(AddressMap, EveryOffsetRoundTripsThroughItsAddress) {
  for (int offset = 0; offset < kImageSize; ++offset) {
    const int address = AddressOfOffset(offset);
    // Stops the test before the cast below, which would turn -1 into the address 0xFFFF.
    ASSERT_GE(address, 0) << offset;
    EXPECT_EQ(OffsetOfAddress(static_cast<std::uint16_t>(address)), offset);
  }
  EXPECT_EQ(AddressOfOffset(-1), -1);
  EXPECT_EQ(AddressOfOffset(kImageSize), -1);
}

TEST(AddressMap, BaseAddressOnlyForFirstBytesOfBlocks) {
  EXPECT_EQ(BaseAddressOfBlock(kBlockPadOptions), 0x10);
  EXPECT_EQ(BaseAddressOfBlock(kBlockPowerMacro), 0x11);
  EXPECT_EQ(BaseAddressOfBlock(kBlockMotor), 0x20);
  EXPECT_EQ(BaseAddressOfBlock(kBlockEthernet), 0x30);
  EXPECT_EQ(BaseAddressOfBlock(kBlockProjector), 0x100);
  EXPECT_EQ(BaseAddressOfBlock(kBlockMonitoring), 0x200);
  for (int offset : {-1, 3, 10, 12, 39, 41, 245, 247, 436, 437}) {
    EXPECT_EQ(BaseAddressOfBlock(offset), -1) << offset;
  }
}

TEST(AddressMap, FieldAddressesMatchTheController) {
  // Fields the pages write by address; a wrong offset constant writes the wrong memory.
  EXPECT_EQ(AddressOfOffset(kScreenOnRunTime), 0x24);
  EXPECT_EQ(AddressOfOffset(kNetworkFlags), 0x36);
  EXPECT_EQ(AddressOfOffset(kManagementPort), 0x4B);
  EXPECT_EQ(AddressOfOffset(kPjlinkAddress), 0x103);
  EXPECT_EQ(AddressOfOffset(kPjlinkInputs + 3 * kPjlinkInputSize), 0x10F);
  EXPECT_EQ(AddressOfOffset(kProjectorName), 0x112);
  EXPECT_EQ(AddressOfOffset(Rs232RecordOffset(0)), 0x126);
  // Records lie 21 bytes apart and kRecordLength is one byte into a record, so for record 7 the
  // address is 0x127 + 147 = 0x1BA.
  EXPECT_EQ(AddressOfOffset(Rs232RecordOffset(7) + kRecordLength), 0x127 + 21 * 7);
  EXPECT_EQ(AddressOfOffset(kMonitorHost), 0x203);
  EXPECT_EQ(AddressOfOffset(kMonitorPath), 0x23F);
  EXPECT_EQ(AddressOfOffset(kUniqueIndex), 0x27F);
}

}  // namespace
}  // namespace protocol
