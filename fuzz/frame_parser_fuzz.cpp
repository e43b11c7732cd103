// Feeds arbitrary bytes to the frame parser the way a serial link does: drop one byte on
// "no frame", the whole reply on an accept, stop when it wants more. Every accepted reply
// must lie inside the input and be well formed, a refusal must leave the memory as it
// was, and nothing may be written beside the image and the info block. Tracing is on so
// the trace path is exercised too; its text is checked for length and dropped.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/options.h"
#include "platform/trace.h"
#include "protocol/frame.h"
#include "protocol/frame_parser.h"

namespace {

struct GuardedMemory {
  std::uint8_t before[32];
  protocol::ControllerMemory memory;
  std::uint8_t after[32];
};

std::size_t g_traced = 0;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* argv[] = {"frame_parser_fuzz", "/debug"};
  platform::SetCommandLine(2, argv);
  platform::SetTraceSink([](std::string_view text) { g_traced += text.size(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace protocol;
  GuardedMemory guarded;
  std::memset(&guarded, 0xA5, sizeof guarded);
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t* head = data + at;
    const std::size_t rest = size - at;
    const ControllerMemory before = guarded.memory;
    g_traced = 0;
    const ParseResult parsed = ParseFrame(head, rest, guarded.memory);
    if (parsed.result <= 1) {
      Check(parsed.reply_code == 0);
      Check(g_traced == 0);
      Check(std::memcmp(&before, &guarded.memory, sizeof before) == 0);
      if (parsed.result == 0) break;
    } else {
      const std::size_t n = parsed.result;
      Check(n >= kShortestFrame && n <= rest);
      Check(head[0] == kFrameStart && head[1] == kFrameMark && head[n - 1] == kFrameEnd);
      Check(head[n - 2] == Checksum(head, n));
      Check(parsed.reply_code == head[3] - kReplyLetterOffset);
      // The header line, " XX" per byte, "\n".
      char header[64];
      const int header_size =
          std::snprintf(header, sizeof header, "COrvaneProc::RxD [0x%.2X][%.3d] >>",
                        parsed.reply_code, static_cast<int>(n));
      Check(g_traced == static_cast<std::size_t>(header_size) + 3 * n + 1);
    }
    at += parsed.result;
  }
  for (std::uint8_t b : guarded.before) Check(b == 0xA5);
  for (std::uint8_t b : guarded.after) Check(b == 0xA5);
  return 0;
}
