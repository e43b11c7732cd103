// Start-up time and memory of the utility, measured from outside as a user sees them:
// the program is started (offscreen) and reports its milestones on standard output.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStartLimitMs = 400;
constexpr double kResidentLimitMb = 80;
constexpr int kRuns = 7;

struct Running {
  pid_t pid = -1;
  int out = -1;
};

Running StartUtility(const std::vector<std::string>& args, const std::string& config_home) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ORVANE_SERIAL_PORTS", "", 1);  // never the machine's own ports
    setenv("ORVANE_MILESTONES", "1", 1);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", config_home.c_str(), 1);  // private, 0700 from mkdtemp
    std::vector<char*> argv{const_cast<char*>(ORVANE_UTILITY_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// Reads lines until one equals `line` or the deadline passes.
bool WaitForLine(int fd, const std::string& line, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  std::string pending;
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      if (pending.substr(0, end) == line) return true;
      pending.erase(0, end + 1);
    }
  }
  return false;
}

void Stop(Running& running) {
  if (running.pid > 0) {
    kill(running.pid, SIGTERM);
    waitpid(running.pid, nullptr, 0);
  }
  if (running.out >= 0) close(running.out);
  running = {};
}

std::optional<double> ResidentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return std::nullopt;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  char config_template[] = "/tmp/orvane-bench-XXXXXX";
  const std::string config_home = mkdtemp(config_template);

  std::vector<double> start_ms;
  for (int run = 0; run < kRuns; ++run) {
    const auto started = Clock::now();
    Running utility = StartUtility({}, config_home);
    const bool shown = WaitForLine(utility.out, "shown", std::chrono::seconds(20));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    Stop(utility);
    if (!shown) {
      std::printf("start-up: the window was not shown within 20 s\n");
      return 1;
    }
    start_ms.push_back(ms);
  }
  const double start_median = Median(start_ms);
  std::printf("start to window shown (offscreen), median of %d      %8.1f ms  (limit <= %.0f ms, ratio %.3f)\n",
              kRuns, start_median, kStartLimitMs, start_median / kStartLimitMs);

  sim::Simulator controller;
  const auto port = controller.StartUdp("127.0.0.1", 0);
  Running utility = StartUtility({"ip=127.0.0.1:" + std::to_string(port)}, config_home);
  const bool connected = WaitForLine(utility.out, "connected", std::chrono::seconds(20));
  const auto resident = connected ? ResidentMegabytes(utility.pid) : std::nullopt;
  Stop(utility);
  if (!resident) {
    std::printf("resident memory: the utility did not connect within 20 s\n");
    return 1;
  }
  std::printf("resident memory after connecting                       %8.1f MB  (limit <= %.0f MB, ratio %.3f)\n",
              *resident, kResidentLimitMb, *resident / kResidentLimitMb);
  std::error_code ignored;
  std::filesystem::remove_all(config_home, ignored);
  return 0;
}
