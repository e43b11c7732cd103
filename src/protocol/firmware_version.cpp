/*
 * Formats four version bytes as text, the last two side by side without a dot.
 */
#include "protocol/firmware_version.h"

#include <cstdio>

namespace protocol {

std::string FirmwareVersionText(const std::uint8_t* version) {
  char text[48];
  std::snprintf(text, sizeof text, "V%d.%d.%2d%2d", version[0], version[1], version[2], version[3]);
  return text;
}

}  // namespace protocol
