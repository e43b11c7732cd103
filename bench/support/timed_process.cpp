/*
 * Spawns a program and collects its exit status and resource usage together through wait4. The
 * argument and environment strings are built first, then the pointer arrays into them, so that the
 * clock covers only spawn, run and exit. Captured output passes through a temporary file, read
 * back after the child has ended.
 */
#include "timed_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

extern char** environ;

namespace bench {
namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    // Whole names are compared: an override PATH=/x drops the inherited PATH=/bin but keeps
    // PATHEXT=1.
    for (const auto& o : overrides) replaced = replaced || NameOf(o) == NameOf(entry);
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), overrides.begin(), overrides.end());
  return entries;
}

// The pointers reach into texts, which must outlive them unchanged; the closing null is the end
// mark posix_spawn needs.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadAndRemove(const std::string& path) {
  std::string text;
  {
    std::ifstream file(path);
    text.assign(std::istreambuf_iterator<char>(file), {});
  }
  unlink(path.c_str());
  return text;
}

}  // namespace

TimedRun RunTimed(const std::string& program, const std::vector<std::string>& args,
                  const ProcessOptions& options) {
  std::string out_path = "/dev/null";
  if (options.keep_output) {
    char pattern[] = "/tmp/orvane-bench-out-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return {};
    close(fd);
    // Copied only now, because mkstemp has written the real name over the X's.
    out_path = pattern;
  }
  std::vector<std::string> env_text = EnvironmentWith(options.environment);
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> envp = PointersTo(env_text);
  std::vector<char*> argv = PointersTo(argv_text);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  TimedRun run;
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child that calls exit(3) gives 3; one ended by a signal gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_rss_kb = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  // Also reached when the spawn failed, so the temporary file is removed either way.
  if (options.keep_output) run.out = ReadAndRemove(out_path);
  return run;
}

}  // namespace bench
