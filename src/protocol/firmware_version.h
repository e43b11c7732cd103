#pragma once
// The four firmware version bytes of the info block as the window and the tool show them.
#include <cstdint>
#include <string>

namespace protocol {

// "V2.1.2024" from bytes 2, 1, 20, 24.
std::string FirmwareVersionText(const std::uint8_t* version);

}  // namespace protocol
