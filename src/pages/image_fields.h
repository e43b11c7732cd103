#pragma once
// Reading fields of the settings image for display.
#include <QString>
#include <cstddef>
#include <cstdint>

namespace ui {
class IpAddressEdit;
}

namespace pages {

// A text field up to its terminating zero (never past the field), decoded from the
// locale's character set.
QString ImageText(const std::uint8_t* field, std::size_t capacity);

// A little-endian 16-bit number.
inline int ImageU16(const std::uint8_t* field) { return field[0] | (field[1] << 8); }

// Four address bytes, first byte in the first field; all zero leaves the control blank.
void ShowIpv4(ui::IpAddressEdit* control, const std::uint8_t* bytes);

}  // namespace pages
