#pragma once
// Diagnostic trace lines, written only when the program was started with "/debug".
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

// Where trace text goes; standard error unless replaced. Each call receives the text of
// one Printf call. Pass an empty function to go back to standard error.
using TraceSink = std::function<void(std::string_view text)>;
void SetTraceSink(TraceSink sink);

// One per module that traces (a static in its .cpp): it asks for "/debug" on its first
// use and keeps that answer.
class TraceChannel {
 public:
  // Formats printf-style, at most 8191 characters, and writes it when tracing is on.
  // Returns 1 when tracing is on, 0 when off; with tracing off nothing is formatted.
  // With no format it only returns the answer.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int VPrintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  bool Enabled();

 private:
  // (generation + 1) << 1 | on; anything from another generation means "not asked yet".
  std::atomic<std::uint64_t> state_{0};
};

// Makes every channel ask again on its next use, for tests that change the command line.
void ForgetTraceAnswers();

}  // namespace platform
