#pragma once
// Runs the real orvane executable as a script would: arguments, extra environment,
// standard input closed, standard output and error captured, a deadline.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace clitest {

struct Result {
  int status = -1;  // exit status; -1 when killed or not started
  std::string out;
  std::string err;
  std::chrono::milliseconds took{0};

  QJsonObject Json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object(); }
};

struct RunOptions {
  std::map<std::string, std::string> env;  // added to (or replacing in) the environment
  std::chrono::milliseconds deadline{30000};
  // Called once with the child's pid after stderr carried `when_err_has` (for signals).
  std::string when_err_has;
  std::function<void(pid_t)> on_err;
  // Larger files can't be written (RLIMIT_FSIZE, SIGXFSZ ignored): a full disk without
  // root. 0: no limit.
  long file_size_limit = 0;
  // Standard output goes to this file ("/dev/full") instead of being captured.
  std::string out_file;
  // Standard input comes from this file instead of /dev/null.
  std::string in_file;
  // Called once with the child's pid as soon as it runs (to watch it or signal it).
  std::function<void(pid_t)> on_start;
  // Nobody reads standard output (or error): its pipe's read end is closed before the
  // child can write, so every write fails with EPIPE, as under `| head -c 0`.
  bool close_out = false;
  bool close_err = false;
};

inline Result RunOrvane(const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (!options.env.count(name)) env_text.push_back(entry);
  }
  for (const auto& [name, value] : options.env) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{ORVANE_EXE};
  if (options.file_size_limit > 0) {
    // The shell sets the limit (in 512-byte blocks) and ignores the signal, and both stay
    // in force across its exec.
    argv_text = {"/bin/sh", "-c",
                 "trap '' XFSZ; ulimit -f " + std::to_string(options.file_size_limit / 512) + " && exec \"$0\" \"$@\"",
                 ORVANE_EXE};
  }
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  Result run;
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, options.in_file.empty() ? "/dev/null" : options.in_file.c_str(),
                                   O_RDONLY, 0);
  if (options.out_file.empty())
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, options.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // Closed in the parent before the spawn: the child holds only write ends, so the pipe
  // has no reader from the start.
  int open_pipes = 2;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  for (int i = 0; i < 2; ++i) {
    if (!(i == 0 ? options.close_out : options.close_err)) continue;
    close(fds[i].fd);
    fds[i].fd = -1;
    --open_pipes;
  }
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    for (const pollfd& fd : fds)
      if (fd.fd >= 0) close(fd.fd);
    return run;
  }
  if (options.on_start) options.on_start(pid);
  bool signalled = false;
  const auto until = start + options.deadline;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
    }
    if (!signalled && options.on_err && !options.when_err_has.empty() &&
        run.err.find(options.when_err_has) != std::string::npos) {
      signalled = true;
      options.on_err(pid);
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  if (options.close_out && options.close_err) {
    // Nothing to read: wait for the child itself, to the same deadline.
    const int child = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd exited{child, POLLIN, 0};
    int ready = -1;
    while (child >= 0 && ready < 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      ready = poll(&exited, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready < 0 && errno != EINTR) break;
    }
    if (ready <= 0) kill(pid, SIGKILL);
    if (child >= 0) close(child);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace clitest
