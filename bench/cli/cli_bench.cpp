// orvane as a script runs it: the whole process of `orvane --port PTY read` against the
// simulated controller at 9600 baud over the line time of its read-all exchange; `ports
// --probe` over 8 pseudo-terminals with the controller on the last; resident memory.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/simulator.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
  int status = -1;
  double seconds = 0;
  long max_rss_kb = 0;
};

// Runs orvane with its output thrown away; the time is from spawn to exit.
Outcome RunOrvane(const std::vector<std::string>& args, const std::string& serial_ports) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ORVANE_SERIAL_PORTS=", 0) != 0) env_text.emplace_back(*e);
  env_text.push_back("ORVANE_SERIAL_PORTS=" + serial_ports);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{ORVANE_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Outcome outcome;
  pid_t pid = -1;
  const auto start = Clock::now();
  if (posix_spawn(&pid, ORVANE_PATH, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.max_rss_kb = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return outcome;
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

// `orvane set` of one setting, 15 runs on each link, against a controller that drops a
// fifth of its replies and puts noise before almost a third of them.
void SetUnderLoss(std::uint32_t seed) {
  constexpr int kSetRuns = 15;
  constexpr int kFailureLimit = 1;
  for (const bool network : {false, true}) {
    sim::Simulator controller;
    const std::string pty = controller.StartPty();
    const std::string udp = "127.0.0.1:" + std::to_string(controller.StartUdp("127.0.0.1", 0));
    controller.SetSeed(seed);
    controller.SetDropProbability(0.2);
    controller.SetNoise(0.3, 4);
    int failures = 0;
    std::vector<double> seconds;
    for (int run = 0; run < kSetRuns; ++run) {
      const std::string value = run % 2 ? "basic.beep=true" : "basic.beep=false";
      const Outcome outcome = RunOrvane({network ? "--host" : "--port", network ? udp : pty, "set", value}, pty);
      failures += outcome.status != 0;
      seconds.push_back(outcome.seconds);
    }
    std::printf("orvane set, %d runs on the %s link, 20%% dropped, 30%% noise: %d failed, median %.2f s  (limit <= %d, ratio %.3f)\n",
                kSetRuns, network ? "network" : "serial", failures, Median(seconds), kFailureLimit,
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
    const Outcome run = RunOrvane({"--port", pty, "read"}, pty);
    if (run.status != 0) {
      std::printf("orvane --port PTY read failed with exit status %d\n", run.status);
      return 1;
    }
    read_times.push_back(run.seconds);
    max_rss_kb = std::max(max_rss_kb, run.max_rss_kb);
  }
  const double read_time = Median(read_times);
  constexpr double kReadLimit = 1.3;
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
    const Outcome run = RunOrvane({"ports", "--probe"}, ports);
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
