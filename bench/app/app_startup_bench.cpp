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

// The limits here are printed beside each figure with the ratio to it. A median above its limit
// leaves the exit status at 0; only a failed measurement makes it 1.
constexpr double kStartLimitMs = 400;
// With a configuration file to edit: read and shown on every page before the window is.
constexpr double kFileStartLimitMs = 150;
// With a language file far above the size limit chosen: refused at once, not read.
constexpr double kLargeLanguageStartLimitMs = 1000;
// 35 × 1,048,576 = 36,700,160 bytes.
constexpr std::uintmax_t kLargeLanguageBytes = 35u << 20;
constexpr double kResidentLimitMb = 80;
// Odd, so the sorted times have a true middle: index 7 / 2 = 3, the fourth of seven.
constexpr int kRuns = 7;

// A started process and the read end of its output pipe, both held until Stop. Each field is -1
// when there is nothing to release, and Stop tests them separately.
struct Running {
  pid_t pid = -1;
  int out = -1;
};

// Forks, points the child's standard output at a pipe and replaces the child with the program. The
// caller must hand the result to Stop. A failed pipe gives both fields as -1; a failed fork gives
// pid -1 with an open read end that is already at end of file.
Running StartUtility(const std::vector<std::string>& args, const std::string& config_home,
                     const std::string& program = ORVANE_UTILITY_PATH) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    // Standard output now holds the write end, so both original descriptors can go. The program
    // then keeps no stray copy of the pipe.
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ORVANE_SERIAL_PORTS", "", 1);  // never the machine's own ports
    setenv("ORVANE_MILESTONES", "1", 1);
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", config_home.c_str(), 1);  // private, 0700 from mkdtemp
    // The array borrows the strings' own storage, which lasts until execv replaces the process.
    // The list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the parent, and the closing pipe lets WaitForLine give up at once.
    _exit(127);
  }
  // The parent must drop its write end: while it stayed open, a program that died early would
  // never give end of file, and the wait would last its full deadline.
  close(pipe_fds[1]);
  return {pid, pipe_fds[0]};
}

// Reads lines until one equals `line` or the deadline passes.
bool WaitForLine(int fd, const std::string& line, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  // Keeps an unfinished line between reads, so "sho" followed by "wn\n" still matches "shown".
  // Anything read after the match is lost when the function returns.
  std::string pending;
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // At least 1 ms, because a remainder under a millisecond is cut to 0 and would make the loop
    // spin, while a negative timeout would block without end. A timeout or an interrupted poll
    // goes back to the deadline test.
    if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // End of file means the output was closed, normally because the program ended, so the line can
    // no longer come.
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
  // The test matters after a failed fork: kill with pid -1 would signal every process this user
  // may signal.
  if (running.pid > 0) {
    kill(running.pid, SIGTERM);
    // Waits for the process to be gone, so that one run does not overlap the next and no zombie
    // remains.
    waitpid(running.pid, nullptr, 0);
  }
  if (running.out >= 0) close(running.out);
  // Back to -1 in both fields, which makes a second Stop do nothing.
  running = {};
}

// Looks for the VmRSS line, given in kB: 51200 becomes 50 MB. The process must still be running;
// none is returned when the file cannot be opened or has no such line.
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

// Sorts its own copy. The list must not be empty; an even count would give the upper of the two
// middle values.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median time from start to the window shown; none when it was not shown within 20 s.
std::optional<double> MedianStart(const std::vector<std::string>& args, const std::string& config_home,
                                  const std::string& program = ORVANE_UTILITY_PATH) {
  std::vector<double> start_ms;
  for (int run = 0; run < kRuns; ++run) {
    // Taken before the fork, so creating the process and loading the program count too.
    const auto started = Clock::now();
    Running utility = StartUtility(args, config_home, program);
    const bool shown = WaitForLine(utility.out, "shown", std::chrono::seconds(20));
    // Read before Stop, which keeps the shutdown out of the figure.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    Stop(utility);
    if (!shown) return std::nullopt;
    start_ms.push_back(ms);
  }
  return Median(start_ms);
}

// A copy of the utility in its own folder, whose language folder holds the shipped files
// and "Large.ini" of 35 MB, remembered as the user's choice. Returns the program's path.
std::string PrepareLargeLanguage(const std::filesystem::path& root, const std::string& config_home) {
  namespace fs = std::filesystem;
  const fs::path shipped = fs::path(ORVANE_UTILITY_PATH).parent_path() / "language" / "utility";
  const fs::path languages = root / "language" / "utility";
  // Also creates root itself, which must exist before the program is copied into it.
  fs::create_directories(languages);
  const fs::path program = root / fs::path(ORVANE_UTILITY_PATH).filename();
  fs::copy_file(ORVANE_UTILITY_PATH, program);
  for (const char* name : {"Korean.ini", "English.ini"}) fs::copy_file(shipped / name, languages / name);
  {
    std::ofstream large(languages / "Large.ini", std::ios::binary);
    large << "[STRING]\nIDC_BUTTON_CONNECT=Connect\n";
    // 2 + 1021 + 1 = 1024 bytes a line, so the loop writes 35,840 lines after the short header.
    const std::string filler = "; " + std::string(1021, 'x') + "\n";
    for (std::uintmax_t written = 0; written < kLargeLanguageBytes; written += filler.size()) large << filler;
  }
  fs::create_directories(fs::path(config_home) / "orvane");
  // It is the runtime folder too, which must be private.
  fs::permissions(config_home, fs::perms::owner_all);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // utility starts. The name matches Large.ini without its extension.
  std::ofstream(fs::path(config_home) / "orvane" / "registry.ini")
      << "[SOFTWARE\\Tarmel Electronics\\OrvaneUtility]\nLanguage=sz:Large\n";
  return program.string();
}

}  // namespace

int main() {
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char config_template[] = "/tmp/orvane-bench-XXXXXX";
  const std::string config_home = mkdtemp(config_template);

  const auto start_median = MedianStart({}, config_home);
  if (!start_median) {
    std::printf("start-up: the window was not shown within 20 s\n");
    return 1;
  }
  std::printf("start to window shown (offscreen), median of %d      %8.1f ms  (limit <= %.0f ms, ratio %.3f)\n",
              kRuns, *start_median, kStartLimitMs, *start_median / kStartLimitMs);

  {
    const std::string file = config_home + "/room.json";
    std::ofstream(file) << "{\"format\": \"orvane-configuration\", \"version\": 1, \"image\": \""
                        << std::string(874, '0') << "\"}\n";
    const auto file_median = MedianStart({file}, config_home);
    if (!file_median) {
      std::printf("start-up with a configuration file: the window was not shown within 20 s\n");
      return 1;
    }
    std::printf("orvane-utility FILE.json to window shown, median      %8.1f ms  (limit <= %.0f ms, ratio %.3f)\n",
                *file_median, kFileStartLimitMs, *file_median / kFileStartLimitMs);
  }

  {
    char large_template[] = "/tmp/orvane-bench-large-XXXXXX";
    const std::string large_root = mkdtemp(large_template);
    const std::string large_config = large_root + "/config";
    // Program copy and configuration share one root, so a single remove_all clears both, even when
    // the window was not shown.
    const std::string program = PrepareLargeLanguage(std::filesystem::path(large_root) / "module", large_config);
    const auto large_median = MedianStart({}, large_config, program);
    std::error_code ignored;
    std::filesystem::remove_all(large_root, ignored);
    if (!large_median) {
      std::printf("start-up with a 35 MB language file: the window was not shown within 20 s\n");
      return 1;
    }
    std::printf("start to window shown, 35 MB language file chosen   %8.1f ms  (limit <= %.0f ms, ratio %.3f)\n",
                *large_median, kLargeLanguageStartLimitMs, *large_median / kLargeLanguageStartLimitMs);
  }

  sim::Simulator controller;
  // Port 0 lets the system pick a free one; the returned number goes into the utility's argument.
  const auto port = controller.StartUdp("127.0.0.1", 0);
  Running utility = StartUtility({"ip=127.0.0.1:" + std::to_string(port)}, config_home);
  const bool connected = WaitForLine(utility.out, "connected", std::chrono::seconds(20));
  // Must come before Stop, while the process still has memory to report.
  const std::optional<double> resident = connected ? ResidentMegabytes(utility.pid) : std::nullopt;
  Stop(utility);
  if (!connected || !resident.has_value()) {
    std::printf("resident memory: %s\n", connected ? "not readable from /proc" : "the utility did not connect within 20 s");
    return 1;
  }
  const double megabytes = resident.value();
  std::printf("resident memory after connecting                       %8.1f MB  (limit <= %.0f MB, ratio %.3f)\n",
              megabytes, kResidentLimitMb, megabytes / kResidentLimitMb);
  std::error_code ignored;
  std::filesystem::remove_all(config_home, ignored);
  return 0;
}
