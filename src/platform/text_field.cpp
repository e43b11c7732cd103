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
  std::memset(field, 0, capacity);
  std::memcpy(field, fitted.data(), fitted.size());
  return fitted.size();
}

std::string ReadTextField(const std::uint8_t* field, std::size_t capacity) {
  const auto* end = std::find(field, field + capacity, std::uint8_t{0});
  return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace platform
