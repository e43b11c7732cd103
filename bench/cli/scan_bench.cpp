// orvane scan as an installer runs it: 12 simulated controllers on 127.0.0.10-21 and a
// silent one on 127.0.0.22; a /24 and a /22 around them. Wall time from spawn to exit,
// the controllers found, and the largest resident memory.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "support/timed_process.h"

namespace {

bench::TimedRun RunScan(const std::string& network) {
  // The last flag keeps the output in the result, where CountReady needs it.
  return bench::RunTimed(ORVANE_PATH, {"--json", "scan", network}, {{}, true});
}

// Counts the quoted word without parsing the JSON. The quotes are part of the match, so a longer
// word such as "already" does not count; empty text gives 0.
int CountReady(const std::string& json) {
  int count = 0;
  for (std::size_t at = json.find("\"ready\""); at != std::string::npos; at = json.find("\"ready\"", at + 1)) ++count;
  return count;
}

}  // namespace

int main() {
  constexpr int kControllers = 12;
  constexpr int kRuns = 3;
  // Held by pointer until main ends, so the controllers keep answering through every scan.
  std::vector<std::unique_ptr<sim::Simulator>> rooms;
  for (int k = 0; k < kControllers; ++k) {
    rooms.push_back(std::make_unique<sim::Simulator>());
    // The two digits are appended to the final 1: k = 0 gives a last octet of 100, k = 11 gives
    // 111.
    rooms.back()->StartUdp("127.0.0.1" + std::to_string(k / 10) + std::to_string(k % 10), 65535);
  }
  sim::Options silent_options;
  // This one must not be counted: 13 simulators run, 12 are expected.
  silent_options.faults.silent = true;
  sim::Simulator silent(silent_options);
  silent.StartUdp("127.0.0.22", 65535);

  long max_rss_kb = 0;
  // Limits in seconds. The /22 spans 1024 addresses and contains the /24's 256, so both scans must
  // find the same 12 controllers.
  const struct {
    const char* network;
    double limit;
  } scans[] = {{"127.0.0.0/24", 2.0}, {"127.0.0.0/22", 3.0}};
  for (const auto& scan : scans) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
      const bench::TimedRun run = RunScan(scan.network);
      const int found = CountReady(run.out);
      // An exact comparison, so a controller counted twice fails like a missing one.
      if (run.status != 0 || found != kControllers) {
        std::printf("orvane scan %s found %d of %d controllers (exit status %d)\n", scan.network, found, kControllers,
                    run.status);
        return 1;
      }
      times.push_back(run.seconds);
      max_rss_kb = std::max(max_rss_kb, run.max_rss_kb);
    }
    // Sorting puts the median at index 3 / 2 = 1 and the largest time last.
    std::sort(times.begin(), times.end());
    std::printf("orvane scan %-13s 12 of 12 found, median of %d   %8.3f s  (largest %.3f s; limit <= %.1f s)\n",
                scan.network, kRuns, times[kRuns / 2], times.back(), scan.limit);
  }
  constexpr double kMemoryLimitMb = 25;
  // The peak over both networks and all their runs, converted from kB.
  const double rss_mb = static_cast<double>(max_rss_kb) / 1024.0;
  std::printf("orvane scan resident memory, largest                  %8.1f MB  (limit <= %.0f MB)\n", rss_mb,
              kMemoryLimitMb);
  return 0;
}
