/*
 * Translates between controller addresses and offsets in the packed settings image by scanning the
 * block table, and proves at compile time that blocks and fields each cover the image exactly. The
 * lookups keep no state; AddressOfOffset builds on BlockOfOffset, and a miss comes back as an
 * empty optional, null or -1.
 */
#include "protocol/settings_image.h"

namespace protocol {

namespace {

// Every image byte must belong to exactly one block, in order.
constexpr bool BlocksTileTheImage() {
  // Running sum of the sizes so far, which each block must start at: 0, 1, 2, 11, 40, 246, ending
  // at 437.
  int next = 0;
  for (const ImageBlock& block : kImageBlocks) {
    if (block.first_offset != next) return false;
    next += block.size;
  }
  return next == kImageSize;
}
static_assert(BlocksTileTheImage());

// The fields, in order, must cover the image with neither gap nor overlap.
struct Field {
  int offset;
  int size;
};
// Entries must stand in offset order, because the check compares each one with the sum of the
// sizes before it; a swapped pair fails the build.
constexpr Field kFields[] = {
    {kPadOptions, 1}, {kPowerMacro, 1}, {kMotorAction, 1},
    {kScreenOffDelay, 1}, {kScreenOffRunTime, 1}, {kScreenOnDelay, 1}, {kScreenOnRunTime, 1},
    {kElevationOffDelay, 1}, {kElevationOffRunTime, 1}, {kElevationOnDelay, 1},
    {kElevationOnRunTime, 1}, {kMacAddress, kMacAddressSize}, {kNetworkFlags, 1},
    {kIpAddress, kIpv4Size}, {kGateway, kIpv4Size}, {kSubnetMask, kIpv4Size},
    {kPrimaryDns, kIpv4Size}, {kSecondaryDns, kIpv4Size}, {kManagementPort, 2},
    {kProjectorBaudIndex, 1}, {kProjectorLineFrame, 1}, {kProjectorFlags, 1},
    {kPjlinkAddress, kIpv4Size}, {kPjlinkPort, 2},
    {kPjlinkInputs, kPjlinkInputSize * kPjlinkInputCount}, {kPjlinkAvMute, 1},
    {kProjectorName, kProjectorNameSize}, {kRs232Records, kRs232RecordSize * kRs232RecordCount},
    {kWebMonitoring, 1}, {kMonitorPort, 2}, {kMonitorHost, kMonitorHostSize},
    {kMonitorPath, kMonitorPathSize}, {kUniqueIndex, kUniqueIndexSize},
};
constexpr bool FieldsTileTheImage() {
  int next = 0;
  for (const Field& field : kFields) {
    if (field.offset != next) return false;
    next += field.size;
  }
  return next == kImageSize;
}
static_assert(FieldsTileTheImage());
static_assert(kInfoFirmwareVersion + kInfoFirmwareVersionSize == kInfoSize);
static_assert(kInfoIpAddress + kInfoNetworkSize == kInfoFirmwareVersion);

}  // namespace

std::optional<int> OffsetOfAddress(std::uint16_t address) {
  for (const ImageBlock& block : kImageBlocks) {
    if (address >= block.base_address && address < block.base_address + block.size) {
      // Address 0x105 lies 5 into the block at 0x100, so it gives 40 + 5 = 45; 0x012 falls between
      // blocks and gives none.
      return block.first_offset + (address - block.base_address);
    }
  }
  return std::nullopt;
}

const ImageBlock* BlockOfOffset(int offset) {
  for (const ImageBlock& block : kImageBlocks) {
    // Points into the constant table, so the caller never frees it.
    if (offset >= block.first_offset && offset < block.first_offset + block.size) return &block;
  }
  return nullptr;
}

int AddressOfOffset(int offset) {
  const ImageBlock* block = BlockOfOffset(offset);
  if (block == nullptr) return -1;
  return block->base_address + (offset - block->first_offset);
}

int BaseAddressOfBlock(int offset) {
  for (const ImageBlock& block : kImageBlocks) {
    // Offset 40 gives 0x100, but 41 gives -1 although it lies in the same block.
    if (offset == block.first_offset) return block.base_address;
  }
  return -1;
}

}  // namespace protocol
