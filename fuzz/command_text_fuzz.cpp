// Command texts: any text converts without reading or writing out of bounds, gives at
// most 19 bytes, and the text shown for those bytes reads back as the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "projector/command_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const projector::CommandBytes bytes = projector::TextToBytes(text);
  if (bytes.length > projector::kCommandMaxBytes) std::abort();
  for (bool characters : {false, true}) {
    const projector::CommandBytes again =
        projector::TextToBytes(projector::BytesToText(bytes.bytes.data(), bytes.length, characters));
    if (again.length != bytes.length || again.bytes != bytes.bytes) std::abort();
  }
  // The raw input as bytes, shown and read back, also gives the same bytes.
  const std::size_t length = size < projector::kCommandMaxBytes ? size : projector::kCommandMaxBytes;
  const projector::CommandBytes shown = projector::TextToBytes(projector::BytesToText(data, length, size % 2 == 0));
  if (shown.length != length) std::abort();
  for (std::size_t i = 0; i < length; ++i) {
    if (shown.bytes[i] != data[i]) std::abort();
  }
  return 0;
}
