#pragma once
// A full disk without root: a child process whose file-size limit (RLIMIT_FSIZE) makes
// every write past `bytes` fail with EFBIG. SIGXFSZ is ignored there, so the write fails
// instead of killing the child, as a write to a full disk does.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testing_support {

// Runs `body` in a child with the limit; what it returned (0..255), or -1 when the child
// did not end by itself.
template <typename Body>
int WithFileSizeLimit(rlim_t bytes, Body body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(255);
    const int result = body();
    std::fflush(nullptr);
    ::_exit(result);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
