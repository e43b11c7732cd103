#pragma once
// The controller's configuration memory as the utility holds it: 437 image bytes laid out
// as six address blocks back to back, and 32 info bytes the controller reports about itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace protocol {

inline constexpr int kImageSize = 437;
inline constexpr int kInfoSize = 32;

// One contiguous range of controller addresses and where it sits in the image.
struct ImageBlock {
  std::uint16_t base_address;
  int first_offset;
  int size;
};

// In image order; the controller has no memory between these ranges.
inline constexpr std::array<ImageBlock, 6> kImageBlocks = {{
    {0x010, 0, 1},
    {0x011, 1, 1},
    {0x020, 2, 9},
    {0x030, 11, 29},
    {0x100, 40, 206},
    {0x200, 246, 191},
}};

// First image offsets of the blocks, for callers that name a field by its block.
inline constexpr int kBlockPadOptions = 0;    // 0x10
inline constexpr int kBlockPowerMacro = 1;    // 0x11
inline constexpr int kBlockMotor = 2;         // 0x20-0x28
inline constexpr int kBlockEthernet = 11;     // 0x30-0x4C
inline constexpr int kBlockProjector = 40;    // 0x100-0x1CD
inline constexpr int kBlockMonitoring = 246;  // 0x200-0x2BE

// Image offset of a controller address, none for an address outside the blocks.
std::optional<int> OffsetOfAddress(std::uint16_t address);

// Controller address of an image offset; -1 for an offset outside the image.
int AddressOfOffset(int offset);

// Base address of the block whose first byte is at `offset`; -1 for any other offset.
int BaseAddressOfBlock(int offset);

// The block holding an image offset, or null outside the image.
const ImageBlock* BlockOfOffset(int offset);

// ---- Field offsets in the image ----------------------------------------------------

inline constexpr int kPadOptions = 0;      // bit field, kPad*
inline constexpr int kPowerMacro = 1;      // bit field, kMacro*
inline constexpr int kMotorAction = 2;     // bit field, kMotor*
// Motor timings in seconds, 0..kMotorTimingMax. "Off" runs when the projector is switched
// off (raising), "On" when it is switched on (lowering).
inline constexpr int kScreenOffDelay = 3;
inline constexpr int kScreenOffRunTime = 4;
inline constexpr int kScreenOnDelay = 5;
inline constexpr int kScreenOnRunTime = 6;
inline constexpr int kElevationOffDelay = 7;
inline constexpr int kElevationOffRunTime = 8;
inline constexpr int kElevationOnDelay = 9;
inline constexpr int kElevationOnRunTime = 10;
inline constexpr int kMotorTimingMax = 240;

inline constexpr int kMacAddress = 11;     // 6 bytes, first byte first
inline constexpr int kMacAddressSize = 6;
inline constexpr int kNetworkFlags = 17;   // bit field, kNet*
// IPv4 addresses: four bytes, first dotted octet at the lowest offset.
inline constexpr int kIpAddress = 18;
inline constexpr int kGateway = 22;
inline constexpr int kSubnetMask = 26;
inline constexpr int kPrimaryDns = 30;
inline constexpr int kSecondaryDns = 34;
inline constexpr int kIpv4Size = 4;
inline constexpr int kManagementPort = 38;  // u16 little-endian

inline constexpr int kProjectorBaudIndex = 40;  // 0..13 into kProjectorBaudRates, 0xFF none
inline constexpr int kProjectorLineFrame = 41;  // bit field, kLine*
inline constexpr int kProjectorFlags = 42;      // bit field, kProjector*
inline constexpr int kPjlinkAddress = 43;       // IPv4, all zero = not set
inline constexpr int kPjlinkPort = 47;          // u16 little-endian
inline constexpr int kPjlinkInputs = 49;        // 4 inputs of 2 ASCII characters
inline constexpr int kPjlinkInputSize = 2;
inline constexpr int kPjlinkInputCount = 4;
inline constexpr int kPjlinkAvMute = 57;        // '0' none, '1' picture, '2' sound, '3' both
inline constexpr int kProjectorName = 58;       // zero-terminated text
inline constexpr int kProjectorNameSize = 20;

// RS-232 projector commands: power on, power off, input 1-4, video cut, video show.
inline constexpr int kRs232Records = 78;
inline constexpr int kRs232RecordSize = 21;
inline constexpr int kRs232RecordCount = 8;
inline constexpr int kRecordTiming = 0;         // bits 4-7 send count index, 0-3 interval index
inline constexpr int kRecordLength = 1;         // command length, 0..kRecordCommandMax
inline constexpr int kRecordCommand = 2;        // command bytes, zero after the length
inline constexpr int kRecordCommandMax = 19;
constexpr int Rs232RecordOffset(int k) { return kRs232Records + kRs232RecordSize * k; }

inline constexpr int kWebMonitoring = 246;      // 1 on; any other value is off
inline constexpr int kMonitorPort = 247;        // u16 little-endian
inline constexpr int kMonitorHost = 249;        // zero-terminated text
inline constexpr int kMonitorHostSize = 60;
inline constexpr int kMonitorPath = 309;
inline constexpr int kMonitorPathSize = 64;
inline constexpr int kUniqueIndex = 373;
inline constexpr int kUniqueIndexSize = 64;

// ---- Bits of the bit fields ---------------------------------------------------------
// Bits not named here are the controller's; pages write them back as read.

inline constexpr std::uint8_t kPadBeep = 0x01;

inline constexpr std::uint8_t kMacroStartPd = 0x01;
inline constexpr std::uint8_t kMacroStartProjector = 0x02;
inline constexpr std::uint8_t kMacroEndPd = 0x04;
inline constexpr std::uint8_t kMacroEndProjector = 0x08;
inline constexpr std::uint8_t kMacroPdTrigger = 0x10;

inline constexpr std::uint8_t kMotorScreenDown = 0x01;     // on projector power on
inline constexpr std::uint8_t kMotorScreenUp = 0x02;       // on projector power off
inline constexpr std::uint8_t kMotorElevationDown = 0x04;  // on projector power on
inline constexpr std::uint8_t kMotorElevationUp = 0x08;    // on projector power off

inline constexpr std::uint8_t kNetDhcp = 0x01;
inline constexpr std::uint8_t kNetAutoDns = 0x02;

inline constexpr std::uint8_t kLineDataBitsMask = 0x01;  // index: 0 "8", 1 "9"
inline constexpr int kLineDataBitsShift = 0;
inline constexpr std::uint8_t kLineStopBitsMask = 0x06;  // index: "1", "0.5", "2", "1.5"
inline constexpr int kLineStopBitsShift = 1;
inline constexpr std::uint8_t kLineParityMask = 0x18;    // index: "NONE", "EVEN", "ODD"
inline constexpr int kLineParityShift = 3;

inline constexpr std::uint8_t kProjectorPjlink = 0x01;      // else RS-232 commands
inline constexpr std::uint8_t kProjectorShowAsText = 0x02;  // RS-232 commands as characters

inline constexpr std::uint8_t kRecordCountMask = 0xF0;      // send count index 0-3
inline constexpr int kRecordCountShift = 4;
inline constexpr std::uint8_t kRecordIntervalMask = 0x0F;   // 0.5 s steps, index 0-9

inline constexpr std::array<int, 14> kProjectorBaudRates = {
    600, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 56000, 57600, 115200, 128000, 256000};
inline constexpr std::uint8_t kNoBaudIndex = 0xFF;

// ---- Info block ---------------------------------------------------------------------

inline constexpr int kInfoStatus = 0;        // 8 status bytes
inline constexpr int kInfoStatusSize = 8;
inline constexpr std::uint8_t kStatusPictureBit = 0x40;  // of status byte 0
// Addresses in use, same order and encoding as image offsets kIpAddress..kSecondaryDns.
inline constexpr int kInfoIpAddress = 8;
inline constexpr int kInfoGateway = 12;
inline constexpr int kInfoSubnetMask = 16;
inline constexpr int kInfoPrimaryDns = 20;
inline constexpr int kInfoSecondaryDns = 24;
inline constexpr int kInfoNetworkSize = 20;
inline constexpr int kInfoFirmwareVersion = 28;  // 4 bytes
inline constexpr int kInfoFirmwareVersionSize = 4;

// The image and the info block as the proxy holds them; value-initialise for all zero.
struct ControllerMemory {
  std::uint8_t image[kImageSize];
  std::uint8_t info[kInfoSize];
};

}  // namespace protocol
