/*
 * Maps the controller's sparse 16-bit addresses onto one compact image and supplies the factory
 * contents. Lookups and writes both go through the block table, while FactoryImage fills the image
 * by direct offsets, so a change to the table must be carried into those offsets too. The help
 * text is a third, handwritten copy of the same values.
 */
#include "sim/memory.h"

#include <cstring>

namespace sim {
namespace {

// Each row is base address, size, image offset. An offset is the sum of the sizes before it: 1 + 1
// + 9 + 29 = 40 for 0x100, and the last block ends at 246 + 191 = 437, which is kImageSize.
constexpr std::array<AddressBlock, 6> kBlocks{{
    {0x10, 1, 0},
    {0x11, 1, 1},
    {0x20, 9, 2},
    {0x30, 29, 11},
    {0x100, 206, 40},
    {0x200, 191, 246},
}};

// Factory values of a plausible installation; --help prints the same list.
constexpr std::uint8_t kMac[6] = {0x02, 0x4F, 0x52, 0x10, 0x20, 0x30};
constexpr std::uint8_t kIp[4] = {192, 168, 0, 200};
constexpr std::uint8_t kGateway[4] = {192, 168, 0, 1};
constexpr std::uint8_t kMask[4] = {255, 255, 255, 0};
constexpr std::uint8_t kDns1[4] = {168, 126, 63, 1};
constexpr std::uint8_t kDns2[4] = {168, 126, 63, 2};
constexpr std::uint16_t kManagementPort = 5000;
constexpr std::uint8_t kPjlinkIp[4] = {192, 168, 0, 201};
constexpr std::uint16_t kPjlinkPort = 4352;
constexpr const char* kProjectorName = "Room Projector";
constexpr const char* kCommands[8] = {"PWR ON\r",   "PWR OFF\r", "INPUT 1\r", "INPUT 2\r",
                                      "INPUT 3\r",  "INPUT 4\r", "MUTE ON\r", "MUTE OFF\r"};
constexpr std::uint16_t kMonitorPort = 80;
constexpr const char* kMonitorHost = "monitor.local";
constexpr const char* kMonitorPath = "/orvane/report";
constexpr const char* kUniqueIndex = "ROOM-101";
constexpr std::uint8_t kVersion[4] = {2, 1, 20, 24};
constexpr std::uint8_t kStatus0 = 0x40;  // bit 6: network link up

void Put(Bytes& b, std::size_t at, const std::uint8_t* p, std::size_t n) {
  std::memcpy(b.data() + at, p, n);
}

// Copies the text without its terminator. Longer fields end in the zeros the image was filled
// with, while a two-character input code such as "11" fills its field completely.
void PutText(Bytes& b, std::size_t at, const char* text) {
  std::memcpy(b.data() + at, text, std::strlen(text));
}

// Low byte first: port 5000 is 0x1388 and is stored as 88 13.
void PutU16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

const std::array<AddressBlock, 6>& AddressBlocks() { return kBlocks; }

// For example, 0x105 lies 5 bytes into the block at 0x100 and gives 40 + 5 = 45; 0x12 falls in the
// gap after 0x11 and gives nothing.
std::optional<std::size_t> OffsetOfAddress(std::uint16_t address) {
  for (const auto& b : kBlocks) {
    if (address >= b.base && address < b.base + b.size) return b.offset + (address - b.base);
  }
  return std::nullopt;
}

WriteResult WriteAt(Bytes& image, std::uint16_t address, const std::uint8_t* data,
                    std::size_t count) {
  for (const auto& b : kBlocks) {
    if (address < b.base || address >= b.base + b.size) continue;
    const std::size_t start = address - b.base;
    // The whole run must fit in the block where it starts, even if another follows directly. Two
    // bytes at 0x10 are refused (0 + 2 > 1) although 0x11 is a valid address.
    if (start + count > b.size) return WriteResult::kCrossesBlock;
    // A write of zero bytes at a valid address counts as stored; the test keeps memcpy from being
    // called with a pointer that may be null.
    if (count > 0) std::memcpy(image.data() + b.offset + start, data, count);
    return WriteResult::kStored;
  }
  return WriteResult::kOutsideBlocks;
}

Bytes FactoryImage() {
  Bytes m(kImageSize, 0);
  m[0] = 0x01;  // key pad beeps
  m[1] = 0x0F;  // projector and PD contact switched at start and end
  m[2] = 0x0F;  // screen and lift follow the projector
  const std::uint8_t timings[8] = {5, 20, 3, 20, 5, 15, 3, 15};
  Put(m, 3, timings, 8);
  Put(m, 11, kMac, 6);
  m[17] = 0x00;  // fixed IP and DNS
  Put(m, 18, kIp, 4);
  Put(m, 22, kGateway, 4);
  Put(m, 26, kMask, 4);
  Put(m, 30, kDns1, 4);
  Put(m, 34, kDns2, 4);
  PutU16(m, 38, kManagementPort);
  m[40] = 4;     // 9600 baud
  m[41] = 0x00;  // 8 data bits, 1 stop bit, no parity
  m[42] = 0x00;  // RS-232 commands, shown as hex
  Put(m, 43, kPjlinkIp, 4);
  PutU16(m, 47, kPjlinkPort);
  PutText(m, 49, "11");
  PutText(m, 51, "12");
  PutText(m, 53, "31");
  PutText(m, 55, "32");
  m[57] = '3';
  PutText(m, 58, kProjectorName);
  // Each command has a 21-byte slot: a repeat byte, a length byte and up to 19 bytes of text. Slot
  // 7 starts at 78 + 147 = 225 and ends at 246, exactly where the 0x200 block begins, so a longer
  // text would run into the next slot or block.
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t at = 78 + 21 * k;
    m[at] = k == 0 ? 0x12 : 0x01;  // power on twice, 1.5 s apart; others once
    m[at + 1] = static_cast<std::uint8_t>(std::strlen(kCommands[k]));
    PutText(m, at + 2, kCommands[k]);
  }
  m[246] = 1;
  PutU16(m, 247, kMonitorPort);
  PutText(m, 249, kMonitorHost);
  PutText(m, 309, kMonitorPath);
  PutText(m, 373, kUniqueIndex);
  return m;
}

// Uses the same address constants as FactoryImage, so a fresh controller reports the addresses it
// is configured with. The first 8 bytes are the status that SetStatusBytes replaces.
Bytes FactoryInfo() {
  Bytes info(kInfoSize, 0);
  info[0] = kStatus0;
  Put(info, 8, kIp, 4);
  Put(info, 12, kGateway, 4);
  Put(info, 16, kMask, 4);
  Put(info, 20, kDns1, 4);
  Put(info, 24, kDns2, 4);
  Put(info, 28, kVersion, 4);
  return info;
}

// Written by hand rather than built from the constants above, so a changed factory value has to be
// edited here as well.
std::string FactoryDescription() {
  return
      "Factory memory (restored by a factory reset):\n"
      "  0x10  pad options 0x01 (key pad beeps)\n"
      "  0x11  power macro 0x0F   0x20 motor actions 0x0F\n"
      "  0x21-0x28  motor timings 5 20 3 20 5 15 3 15 s\n"
      "  0x30  MAC 02:4F:52:10:20:30, fixed addresses (flags 0x00)\n"
      "        IP 192.168.0.200  gateway 192.168.0.1  mask 255.255.255.0\n"
      "        DNS 168.126.63.1 / 168.126.63.2  management port 5000\n"
      "  0x100 RS-232 9600 8-N-1, control by RS-232 commands\n"
      "        PJLink 192.168.0.201:4352, inputs 11 12 31 32, AV mute '3'\n"
      "        name \"Room Projector\"; commands \"PWR ON\\r\" (sent twice, 1.5 s),\n"
      "        \"PWR OFF\\r\", \"INPUT 1\\r\" .. \"INPUT 4\\r\", \"MUTE ON\\r\", \"MUTE OFF\\r\"\n"
      "  0x200 web monitoring on, monitor.local:80, path /orvane/report, index ROOM-101\n"
      "Info: status 40 00 00 00 00 00 00 00, addresses in use = the fixed ones,\n"
      "      firmware version 2.1.20.24 (bytes 02 01 14 18)\n";
}

}  // namespace sim
