/*
 * Builds the text in one pass, taking hex digits from a table by high and low nibble: bytes 41 20
 * 0D give "A SP 0D" in character mode.
 */
#include "pages/command_text.h"

namespace pages {

std::string BytesToText(const std::uint8_t* bytes, std::size_t length, bool character_mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = bytes[i];
    if (!text.empty()) text += ' ';
    if (character_mode && b == 0x20) {
      text += "SP";
    } else if (character_mode && b > 0x20 && b < 0x7F) {
      text += static_cast<char>(b);
    } else {
      text += kHex[b >> 4];
      text += kHex[b & 0x0F];
    }
  }
  return text;
}

}  // namespace pages
