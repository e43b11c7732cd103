// Feeds arbitrary bytes to the envelope parser the way the link's receive side does:
// consume what it says, stop when it wants more. Every message it accepts must be
// framed and checksummed correctly and lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "network/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace network;
  std::span<const std::uint8_t> rest(data, size);
  for (;;) {
    const ParsedEnvelope parsed = ParseEnvelope(rest);
    if (parsed.status == EnvelopeStatus::kIncomplete) {
      if (parsed.used != 0) std::abort();
      break;
    }
    if (parsed.used == 0 || parsed.used > rest.size()) std::abort();
    if (parsed.status == EnvelopeStatus::kMessage) {
      const auto message = rest.first(parsed.used);
      if (message.front() != kEnvelopeStart || message.back() != kEnvelopeEnd) std::abort();
      if (parsed.body.size() + 4 != parsed.used) std::abort();
      if (message[parsed.used - 2] != EnvelopeChecksum(message.subspan(1, parsed.used - 3))) {
        std::abort();
      }
      const auto frame = DmaFrame(parsed);
      if (!frame.empty() && (frame.data() < data || frame.data() + frame.size() > data + size)) {
        std::abort();
      }
      (void)StatusBytes(parsed);
      (void)ConnectionNumber(parsed);
    }
    rest = rest.subspan(parsed.used);
  }
  return 0;
}
