/*
 * Fits UTF-8 text into fixed zero-terminated fields, reads it back, and detects characters that
 * such a text may not hold. Storing goes through FitUtf8, so a cut falls between characters.
 */
#include "platform/text_field.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::string_view FitUtf8(std::string_view utf8, std::size_t capacity) {
  if (capacity == 0) return {};
  std::size_t length = std::min(utf8.size(), capacity - 1);
  if (length < utf8.size()) {
    // Step back to the start of the character that would be cut.
    while (length > 0 && IsContinuationByte(static_cast<unsigned char>(utf8[length]))) --length;
  }
  return utf8.substr(0, length);
}

std::size_t StoreTextField(std::uint8_t* field, std::size_t capacity, std::string_view utf8) {
  if (capacity == 0) return 0;
  const std::string_view fitted = FitUtf8(utf8, capacity);
  // Clears the whole field first, so no tail of a longer earlier text remains.
  std::memset(field, 0, capacity);
  std::memcpy(field, fitted.data(), fitted.size());
  return fitted.size();
}

std::string ReadTextField(const std::uint8_t* field, std::size_t capacity) {
  const auto* end = std::find(field, field + capacity, std::uint8_t{0});
  return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

bool IsBidiControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

bool HasControlCharacter(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // The code points looked for below start with one of these two lead bytes in UTF-8.
    if (byte != 0xE2 && byte != 0xED) continue;
    // Both are three-byte forms: read the code point they spell, well-formed or not.
    if (i + 2 >= utf8.size() || !IsContinuationByte(static_cast<unsigned char>(utf8[i + 1])) ||
        !IsContinuationByte(static_cast<unsigned char>(utf8[i + 2])))
      continue;
    // E2 80 AE gives 0x2000 | 0 | 0x2E = U+202E, and ED A0 80 gives 0xD000 | 0x800 | 0 = U+D800;
    // both are reported.
    const char32_t c = (char32_t{byte} & 0x0F) << 12 | (char32_t{static_cast<unsigned char>(utf8[i + 1])} & 0x3F) << 6 |
                       (char32_t{static_cast<unsigned char>(utf8[i + 2])} & 0x3F);
    if (IsBidiControl(c) || (c >= 0xD800 && c <= 0xDFFF)) return true;
  }
  return false;
}

}  // namespace platform
