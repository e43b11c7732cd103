#pragma once
// How an RS-232 projector command is typed and shown: one token per byte, separated by
// single spaces. Two hex digits, a single character, or SP / CR / LF.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace projector {

// A command record holds at most this many bytes.
inline constexpr std::size_t kCommandMaxBytes = 19;

struct CommandBytes {
  std::size_t length = 0;                       // 0..kCommandMaxBytes
  std::array<std::uint8_t, kCommandMaxBytes> bytes{};  // zero after `length`
};

// Splits at every single space without trimming, examines at most the first 19 tokens
// (each one counts, also one that gives no byte): "SP", "CR", "LF" in any case give 20,
// 0D, 0A; a one-character token gives the low 8 bits of its UTF-16 code; a two-character
// token is read as hex the way strtol(.., 16) reads it ("1G" -> 01, "ZZ" -> 00, "-1" ->
// FF); empty and longer tokens give nothing.
CommandBytes TextToBytes(std::u16string_view text);
// The same for UTF-8 text (as protocol files hold it); a malformed sequence counts as one
// character.
CommandBytes TextToBytes(std::string_view utf8);

// The tokens among the first 19 that the syntax does not know, as typed: longer than two
// characters and not SP / CR / LF ("PWR", "OFF\r"), or two characters that are not two
// hex digits ("ZZ"). They give no byte or a byte nobody meant; empty tokens are left out.
std::vector<std::u16string> UnknownTokens(std::u16string_view text);

// Hexadecimal mode: every byte as two upper-case hex digits. Character mode: 0x20 as
// "SP", 0x21..0x7E as the character itself, anything else in hex. Empty for no bytes.
// TextToBytes of the result gives the same bytes again for any length up to 19.
std::string BytesToText(const std::uint8_t* bytes, std::size_t length, bool character_mode);

}  // namespace projector
