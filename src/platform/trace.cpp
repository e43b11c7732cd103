/*
 * Formats trace text and passes it to a replaceable sink, or to standard error while none is set.
 * VPrintf asks Enabled first, formats into a stack buffer and hands the result to Write; one mutex
 * covers both replacing the sink and calling it. A shared generation counter makes the answers
 * cached in the channels outdated.
 */
#include "platform/trace.h"

#include <cstdio>
#include <mutex>

#include "platform/options.h"

namespace platform {

namespace {

constexpr std::size_t kTraceBufferSize = 8192;

std::atomic<std::uint64_t> g_generation{0};

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

TraceSink& Sink() {
  static TraceSink sink;
  return sink;
}

void Write(std::string_view text) {
  // Held during the sink call too, so a sink must not trace or call SetTraceSink itself.
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
}

}  // namespace

void SetTraceSink(TraceSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

void ForgetTraceAnswers() { g_generation.fetch_add(1, std::memory_order_relaxed); }

bool TraceChannel::Enabled() {
  // Generation 0 gives tag 2, so a fresh state_ of 0 does not match and "/debug" is looked up;
  // with tracing on, state_ becomes 3.
  const std::uint64_t tag = (g_generation.load(std::memory_order_relaxed) + 1) << 1;
  std::uint64_t state = state_.load(std::memory_order_relaxed);
  if ((state & ~std::uint64_t{1}) != tag) {
    state = tag | (OptionValue("/debug").empty() ? 0 : 1);
    state_.store(state, std::memory_order_relaxed);
  }
  return (state & 1) != 0;
}

int TraceChannel::VPrintf(const char* format, va_list args) {
  if (!Enabled()) return 0;
  if (format == nullptr) return 1;
  char buffer[kTraceBufferSize];
  const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (wanted < 0) return 1;
  // vsnprintf returns the uncut length: when 10000 is wanted, the buffer holds 8191 characters and
  // the final zero.
  const std::size_t length =
      static_cast<std::size_t>(wanted) < sizeof buffer ? static_cast<std::size_t>(wanted)
                                                       : sizeof buffer - 1;
  Write(std::string_view(buffer, length));
  return 1;
}

int TraceChannel::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = VPrintf(format, args);
  va_end(args);
  return result;
}

}  // namespace platform
