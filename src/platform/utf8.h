#pragma once
// UTF-8 both ways, for every reader and writer of texts: one decoder, so that what one
// part calls valid text no other part calls broken.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes the character at `i` and moves `i` past it. A malformed sequence (a stray or
// missing continuation byte, an overlong form, a surrogate, past U+10FFFF) gives
// kReplacementCharacter and moves `i` by one byte only.
char32_t NextUtf8(std::string_view text, std::size_t& i);

// The code points of a text; none when any part of it is malformed.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text);

bool IsValidUtf8(std::string_view text);

// UTF-8 from UTF-16 (a QString's text). A lone surrogate is kept, in the three-byte form
// its value would have, instead of becoming '?' as Qt's own conversion makes it: no
// decoder takes that form as UTF-8, and HasControlCharacter refuses it, so a broken text
// is refused rather than stored as another.
std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace platform
