#pragma once
// Every field of the settings image under a stable dotted name. Configuration files, the
// command-line tool and the import preview all name settings through this one table.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/settings_image.h"

namespace config {

using Image = std::array<std::uint8_t, protocol::kImageSize>;

enum class Kind {
  kBool,     // true/false: one bit of a bit field, or a whole byte where only 1 is on
  kNumber,   // unsigned decimal, 1 or 2 bytes little-endian, within 0..max
  kIpv4,     // 192.168.0.10, first octet at the lowest offset
  kMac,      // 00:1A:2B:3C:4D:5E
  kText,     // UTF-8 in a zero-terminated field of `size` bytes
  kChoice,   // one text of a list, stored as a value in the `mask` bits
  kCommand,  // RS-232 command record bytes 1-20: "A0 01 01 0D", at most 19 bytes
  kChars,    // up to `size` single-byte characters, zero-filled (PJLink input numbers)
};

// Settings that make a box what it is on the network: copied to a second box they make
// two controllers clash (MAC) or two rooms report as one (fixed IP, unique index).
enum class Identity { kNone, kMac, kNetwork };

struct Choice {
  std::string_view text;
  std::uint8_t value;  // in the setting's bits, shifted down
};

struct Setting {
  std::string_view name;
  Kind kind;
  int offset;          // first image byte
  int size;            // bytes it spans in the image
  std::uint8_t mask;   // the bits it owns in a one-byte field; 0xFF for whole bytes
  Identity identity;
  int max = 0;         // kNumber: largest value a person may give
  std::span<const Choice> choices = {};  // kChoice
  std::string_view unit = {};            // shown after the value ("s"), may be empty

  // Controller address of the first byte.
  std::uint16_t Address() const { return static_cast<std::uint16_t>(protocol::AddressOfOffset(offset)); }
  bool IsBitField() const { return mask != 0xFF; }
};

// Every named setting in image order; every image byte but the bits the utility leaves
// as read belongs to exactly one of them.
std::span<const Setting> AllSettings();

// The setting of that name (exact, case-sensitive), or null.
const Setting* FindSetting(std::string_view name);

std::string_view KindName(Kind kind);
std::string_view IdentityName(Identity identity);

}  // namespace config
