/*
 * Shows a running count through Console::Raw, as a bar redrawn in place or as plain lines at new
 * tenths. Update takes the count so far; Succeed or Finish ends the display, and finished_ turns a
 * second ending into nothing. Succeed sets succeeded_ before it calls Finish, because BarText
 * holds the bar below 100 % until then.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

#include "firmware/time_left.h"

namespace cli {
namespace {
constexpr int kBarWidth = 28;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Duration(std::chrono::seconds seconds) {
  const auto s = static_cast<long long>(seconds.count());
  char text[32];
  // Minutes are not folded into hours: 125 seconds give "2:05" and 3700 give "61:40".
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}
}  // namespace

Progress::Progress(Console& console, std::string what, std::uint64_t total, std::string unit)
    : console_(console),
      what_(std::move(what)),
      total_(total),
      unit_(std::move(unit)),
      bar_(console.ErrTakesEscapes()),
      start_(Clock::now()) {}

std::string Progress::BarText(std::uint64_t done, Clock::duration elapsed) const {
  const double most = succeeded_ ? 1.0 : 0.99;
  // A total of 0 would divide by zero, so it counts as full, under the same cap.
  const double fraction = total_ == 0 ? most : std::min(most, static_cast<double>(done) / static_cast<double>(total_));
  // Rounds down: half done fills 14 of 28 places, and the 0.99 cap fills 27, leaving the last one
  // open until success.
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string text = what_ + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "] ";
  char numbers[96];
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::snprintf(numbers, sizeof numbers, "%3d%%  %.0f %s/s", static_cast<int>(fraction * 100), rate, unit_.c_str());
  text += numbers;
  if (const auto left = firmware::EstimateTimeLeft(elapsed, done, total_); left && done < total_)
    text += "  " + Duration(*left) + " left";
  return text;
}

void Progress::Update(std::uint64_t done) {
  done_ = done;
  const auto now = Clock::now();
  if (bar_) {
    // The count that reaches the total is drawn even inside the redraw interval, or the bar could
    // stay at an older figure.
    if (now - last_draw_ < kRedrawEvery && done < total_) return;
    last_draw_ = now;
    // The carriage return goes back over the old bar, and the closing sequence clears what a
    // longer old text would leave behind.
    console_.Raw("\r" + BarText(done, now - start_) + "\x1b[K");
    return;
  }
  // 37 of 50 gives 370 / 50 = 7, the 70 % line. last_tenth_ starts at -1, so 0 % is shown too.
  const int tenth = total_ == 0 ? 10 : static_cast<int>(std::min<std::uint64_t>(done * 10 / total_, 10));
  if (tenth == last_tenth_ || tenth == 10) return;  // 100 % is Succeed's
  last_tenth_ = tenth;
  console_.Raw(what_ + ": " + std::to_string(tenth * 10) + "% (" + std::to_string(done) + "/" +
               std::to_string(total_) + " " + unit_ + ")\n");
}

void Progress::Succeed() {
  if (finished_) return;
  succeeded_ = true;
  // The closing line tells the full count even if the last Update stopped short of it.
  done_ = total_;
  if (!bar_) {
    console_.Raw(what_ + ": 100% (" + std::to_string(done_) + "/" + std::to_string(total_) + " " + unit_ + ")\n");
    last_tenth_ = 10;
  }
  Finish("done");
}

void Progress::Finish(const std::string& outcome) {
  if (finished_) return;
  finished_ = true;
  if (bar_) {
    console_.Raw("\r" + BarText(done_, Clock::now() - start_) + "  " + outcome + "\x1b[K\n");
  } else {
    console_.Raw(what_ + ": " + outcome + " (" + std::to_string(done_) + "/" + std::to_string(total_) + " " + unit_ +
                 ")\n");
  }
}

}  // namespace cli
