#include "platform/file_bytes.h"
#include "platform/file_refusal.h"
#include "platform/last_error.h"
#include "platform/symlink_rule.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

std::atomic<int> g_interrupt_fd{-1};

// Waits until `fd` has bytes (or its end) or the user stops; false when stopped.
bool AwaitBytes(int fd, std::error_code& error) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {g_interrupt_fd.load(), POLLIN, 0}};
    const int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) {
      if (fds[1].fd >= 0) continue;  // the interrupt pipe tells
      error = std::make_error_code(std::errc::interrupted);
      return false;
    }
    if (n < 0) {
      error = LastError();
      return false;
    }
    if (fds[1].fd >= 0 && (fds[1].revents & POLLIN) != 0) {
      error = std::make_error_code(std::errc::interrupted);
      return false;
    }
    if (fds[0].revents != 0) return true;
  }
}

std::optional<std::string> ReadAll(int fd, bool regular, std::size_t max_bytes, std::error_code& error) {
  std::string bytes;
  char buffer[65536];
  const bool nonblocking = (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
  for (;;) {
    // A blocking pipe is only read once it has bytes: a read that waits would outlast
    // Ctrl-C. A non-blocking one is read first: a FIFO that never had a writer gives its
    // end at once, where poll() would wait for ever.
    if (!regular && !nonblocking && !AwaitBytes(fd, error)) return std::nullopt;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !regular && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (nonblocking && !AwaitBytes(fd, error)) return std::nullopt;
      continue;
    }
    if (n < 0) {
      error = LastError();
      return std::nullopt;
    }
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > max_bytes) {
      error = std::make_error_code(std::errc::file_too_large);
      return std::nullopt;
    }
  }
}

}  // namespace

void SetReadInterruptFd(int fd) { g_interrupt_fd = fd; }

std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, std::size_t max_bytes,
                                         std::error_code& error, ReadOptions options) {
  error.clear();
  const bool standard_input = options.dash_is_standard_input && file == "-";
  int fd = STDIN_FILENO;
  if (!standard_input) {
    const ResolvedName resolved = ResolveName(file, error);
    if (error) return std::nullopt;
    // Non-blocking, so a FIFO without a writer can't hold the open. The links the rule
    // allows are followed already; the last name is opened as it is, never through
    // another user's link.
    fd = ::open(resolved.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
      error = resolved.stopped_at_link && errno == ELOOP ? make_error_code(FileRefusal::kLinkNotFollowed) : LastError();
      return std::nullopt;
    }
  }
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = LastError();
  } else if (S_ISDIR(info.st_mode)) {
    error = std::make_error_code(std::errc::is_a_directory);
  } else if (!standard_input && !S_ISREG(info.st_mode) && !(options.pipes && S_ISFIFO(info.st_mode))) {
    // A device may never end, or may change something when read.
    error = RefusalForKind(info.st_mode);
  } else if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    error = std::make_error_code(std::errc::file_too_large);
  } else {
    bytes = ReadAll(fd, S_ISREG(info.st_mode), max_bytes, error);
  }
  if (!standard_input) ::close(fd);
  return error ? std::nullopt : bytes;
}

}  // namespace platform
