#pragma once
// How an RS-232 projector command is shown: one token per byte, separated by spaces.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pages {

// Hexadecimal mode: every byte as two upper-case hex digits. Character mode: 0x20 as
// "SP", printable ASCII as the character itself, anything else in hex. Empty for no bytes.
std::string BytesToText(const std::uint8_t* bytes, std::size_t length, bool character_mode);

}  // namespace pages
