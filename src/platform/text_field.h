#pragma once
// Texts stored in fixed, zero-terminated fields of the settings image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The longest prefix of `utf8` that fits in `capacity` bytes with room left for the
// terminating zero, never cutting a multi-byte character in two.
std::string_view FitUtf8(std::string_view utf8, std::size_t capacity);

// Writes the fitted text and zero-fills the rest of the field, so the last byte stays 0.
// Returns the number of text bytes stored.
std::size_t StoreTextField(std::uint8_t* field, std::size_t capacity, std::string_view utf8);

// Whether a text holds a control character: below 0x20 or 0x7F, a bidirectional control
// (IsBidiControl), or a lone surrogate as Utf8FromUtf16 keeps one. No stored text may: a
// line break in a host name would forge a line of `orvane read`, a right-to-left override
// would show one name as another, and a lone surrogate has no character to store.
// Every reader of a text setting, the window's fields included, asks this.
bool HasControlCharacter(std::string_view utf8);

// U+202A-U+202E and U+2066-U+2069: they reorder the text around them on screen.
bool IsBidiControl(char32_t code_point);

// The text of a field up to its first zero (or the whole field when it has none).
std::string ReadTextField(const std::uint8_t* field, std::size_t capacity);

}  // namespace platform
