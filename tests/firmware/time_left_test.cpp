// The one time-left estimate that the update page and the tool's progress bar show.
#include <gtest/gtest.h>

#include "firmware/time_left.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One estimate: the time spent, the bytes done and in total, and the expected rest. An empty
// optional means that no rate can be worked out yet, which differs from zero seconds left.
struct TimeLeftCase {
  const char* name;
  std::chrono::steady_clock::duration elapsed;
  std::uint64_t done;
  std::uint64_t total;
  std::optional<seconds> left;
};

void PrintTo(const TimeLeftCase& c, std::ostream* os) { *os << c.name; }

class TimeLeft : public ::testing::TestWithParam<TimeLeftCase> {};

TEST_P(TimeLeft, FollowsTheRateSoFar) {
  const TimeLeftCase& c = GetParam();
  EXPECT_EQ(firmware::EstimateTimeLeft(c.elapsed, c.done, c.total), c.left);
}

// The rest is elapsed * (total - done) / done, rounded up to whole seconds: 10 s for 25 of 100
// leaves 10 * 75 / 25 = 30 s. More done than the total must give zero, as the unsigned difference
// would wrap round.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLeft,
    ::testing::Values(TimeLeftCase{"NothingDoneYet", seconds(10), 0, 100, std::nullopt},
                      TimeLeftCase{"NoTimeMeasured", seconds(0), 10, 100, std::nullopt},
                      TimeLeftCase{"AQuarterInTenSeconds", seconds(10), 25, 100, seconds(30)},
                      TimeLeftCase{"FractionRoundedUp", milliseconds(1500), 1, 2, seconds(2)},
                      // 960 bytes a second (9600 baud): the rest of 32 KiB takes 33.1 s, told as 34.
                      TimeLeftCase{"LineRateOf32KiB", seconds(1), 960, 32768, seconds(34)},
                      TimeLeftCase{"AllDone", seconds(10), 100, 100, seconds(0)},
                      TimeLeftCase{"MoreThanTheTotal", seconds(10), 120, 100, seconds(0)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
