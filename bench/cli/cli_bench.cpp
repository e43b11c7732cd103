// orvane as a script runs it: the whole process of `orvane --port PTY read` against the
// simulated controller at 9600 baud over the line time of its read-all exchange; `ports
// --probe` over 8 pseudo-terminals with the controller on the last; resident memory.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "support/timed_process.h"

namespace {


// orvane with its output thrown away and the given serial ports to search.
bench::TimedRun RunOrvane(const std::vector<std::string>& args, const std::string& serial_ports) {
  return bench::RunTimed(ORVANE_PATH, args, {{"ORVANE_SERIAL_PORTS=" + serial_ports}, false});
}

// A pseudo-terminal whose far end stays silent, as a port without a controller.
class SilentPty {
 public:
  SilentPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 && ptsname_r(master_, name, sizeof name) == 0)
      path_ = name;
  }
  ~SilentPty() {
    if (master_ >= 0) close(master_);
  }
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct ReplyForm {
  const char* name;
  sim::WriteReplyAddress form;
};
constexpr ReplyForm kReplyForms[] = {{"address echoed", sim::WriteReplyAddress::kEcho},
                                     {"address zero", sim::WriteReplyAddress::kZero},
                                     {"address fixed", sim::WriteReplyAddress::kFixed}};

// `orvane set` of one setting, 15 runs on each link and with each form of a write's
// reply, against a controller that drops a fifth of its replies and puts noise before
// almost a third of them.
void SetUnderLoss(std::uint32_t seed) {
  constexpr int kSetRuns = 15;
  constexpr int kFailureLimit = 1;
  for (const ReplyForm& form : kReplyForms)
  for (const bool network : {false, true}) {
    sim::Simulator controller;
    sim::Faults faults = controller.GetFaults();
    faults.write_reply_address = form.form;
    controller.SetFaults(faults);
    const std::string pty = controller.StartPty();
    const std::string udp = "127.0.0.1:" + std::to_string(controller.StartUdp("127.0.0.1", 0));
    controller.SetSeed(seed);
    controller.SetDropProbability(0.2);
    controller.SetNoise(0.3, 4);
    int failures = 0;
    std::vector<double> seconds;
    for (int run = 0; run < kSetRuns; ++run) {
      const std::string value = run % 2 ? "basic.beep=true" : "basic.beep=false";
      const bench::TimedRun outcome = RunOrvane({network ? "--host" : "--port", network ? udp : pty, "set", value}, pty);
      failures += outcome.status != 0;
      seconds.push_back(outcome.seconds);
    }
    std::printf("orvane set, %d runs on the %s link, %s, 20%% dropped, 30%% noise: %d failed, median %.2f s  (limit <= %d, ratio %.3f)\n",
                kSetRuns, network ? "network" : "serial", form.name, failures, Median(seconds), kFailureLimit,
                static_cast<double>(failures) / kFailureLimit);
    std::fflush(stdout);
  }
}

}  // namespace

int main() {
  constexpr int kRuns = 5;
  sim::Simulator controller;
  const std::string pty = controller.StartPty();

  // Read at 9600 baud, 8-N-1: the request (6 bytes) and the image reply (467 bytes).
  controller.SetBaudRate(9600);
  const double line_time = (6.0 + 467.0) * 10.0 / 9600.0;
  std::vector<double> read_times;
  long max_rss_kb = 0;
  for (int i = 0; i < kRuns; ++i) {
    const bench::TimedRun run = RunOrvane({"--port", pty, "read"}, pty);
    if (run.status != 0) {
      std::printf("orvane --port PTY read failed with exit status %d\n", run.status);
      return 1;
    }
    read_times.push_back(run.seconds);
    max_rss_kb = std::max(max_rss_kb, run.max_rss_kb);
  }
  const double read_time = Median(read_times);
  // The image is proven by a second read-all before it is printed: two exchanges.
  constexpr double kReadLimit = 2.1;
  std::printf("orvane --port PTY read at 9600 baud, median of %d     %8.3f s  (line time %.3f s; ratio %.3f, limit <= %.1f)\n",
              kRuns, read_time, line_time, read_time / line_time, kReadLimit);

  // The probe: 7 silent ports and the controller on the 8th, at full speed.
  controller.SetBaudRate(0);
  std::vector<std::unique_ptr<SilentPty>> silent;
  std::string ports;
  for (int i = 0; i < 7; ++i) {
    silent.push_back(std::make_unique<SilentPty>());
    ports += silent.back()->path() + ":";
  }
  ports += pty;
  std::vector<double> probe_times;
  for (int i = 0; i < kRuns; ++i) {
    const bench::TimedRun run = RunOrvane({"ports", "--probe"}, ports);
    if (run.status != 0) {
      std::printf("orvane ports --probe found no controller (exit status %d)\n", run.status);
      return 1;
    }
    probe_times.push_back(run.seconds);
    max_rss_kb = std::max(max_rss_kb, run.max_rss_kb);
  }
  const double probe_time = Median(probe_times);
  constexpr double kProbeLimit = 1.5;
  std::printf("orvane ports --probe over 8 ptys, median of %d        %8.3f s  (limit <= %.1f s, ratio %.3f; one port after another: 8 s)\n",
              kRuns, probe_time, kProbeLimit, probe_time / kProbeLimit);

  constexpr double kMemoryLimitMb = 25;
  const double rss_mb = static_cast<double>(max_rss_kb) / 1024.0;
  std::printf("orvane resident memory, largest of the runs above     %8.1f MB  (limit <= %.0f MB, ratio %.3f)\n", rss_mb,
              kMemoryLimitMb, rss_mb / kMemoryLimitMb);
  SetUnderLoss(21);
  return 0;
}
