#pragma once
// Progress of a long operation on standard error: on a terminal one bar redrawn in place
// with the rate and the time left; otherwise a plain line at every tenth, so a log file
// stays readable.
#include <chrono>
#include <cstdint>
#include <string>

#include "cli/console.h"

namespace cli {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // unit: what is counted ("bytes", "writes"); shown in the plain lines and the rate.
  Progress(Console& console, std::string what, std::uint64_t total, std::string unit);
  // Shows at most 99 % however much is done: only success is 100 %, and the last step
  // (a read-back, a check) can still fail.
  void Update(std::uint64_t done);
  // Ends with success: 100 % and "done".
  void Succeed();
  // Ends otherwise, with a word on how ("stopped", "failed"); never at 100 %.
  void Finish(const std::string& outcome);

  // The bar's text for `done` after `elapsed`; public for tests.
  std::string BarText(std::uint64_t done, Clock::duration elapsed) const;

 private:
  Console& console_;
  const std::string what_;
  const std::uint64_t total_;
  const std::string unit_;
  const bool bar_;
  const Clock::time_point start_;
  Clock::time_point last_draw_{};
  std::uint64_t done_ = 0;
  int last_tenth_ = -1;
  bool finished_ = false;
  bool succeeded_ = false;
};

}  // namespace cli
