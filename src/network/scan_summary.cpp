/*
 * Turns the raw memory of a controller into display texts, reading the firmware version from the
 * info block and the other fields from the settings image.
 */
#include "network/scan_summary.h"

#include <cstdio>

#include "platform/text_field.h"
#include "protocol/firmware_version.h"

namespace network {

namespace p = protocol;

ControllerSummary Summarize(const p::ControllerMemory& memory) {
  ControllerSummary summary;
  for (int k = 0; k < p::kMacAddressSize; ++k) {
    // Room for the longest piece, a colon and two hex digits, plus the terminating null.
    char pair[4];
    std::snprintf(pair, sizeof pair, k == 0 ? "%02X" : ":%02X", memory.image[p::kMacAddress + k]);
    summary.mac += pair;
  }
  summary.name = platform::ReadTextField(memory.image + p::kProjectorName, p::kProjectorNameSize);
  summary.index = platform::ReadTextField(memory.image + p::kUniqueIndex, p::kUniqueIndexSize);
  summary.firmware = p::FirmwareVersionText(memory.info + p::kInfoFirmwareVersion);
  summary.dhcp = (memory.image[p::kNetworkFlags] & p::kNetDhcp) != 0;
  return summary;
}

}  // namespace network
