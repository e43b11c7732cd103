#include "platform/atomic_file.h"
#include "platform/last_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace platform {

namespace {

// Where the bytes go: through a symbolic link to the file it names.
std::filesystem::path Target(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(file, ec)) return file;
  auto target = std::filesystem::canonical(file, ec);
  return ec ? file : target;
}

std::error_code WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A temporary file beside `target`, created exclusively so two writers never share one.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temp) {
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    // 0666 lets the umask decide, as for any new file of the user's.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

// Makes the rename itself durable. Some file systems can't sync a folder (EINVAL): the
// rename is as durable there as they make it.
std::error_code SyncFolder(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  std::error_code error;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = LastError();
  ::close(fd);
  return error;
}

}  // namespace

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  const std::filesystem::path target = Target(file);
  struct stat old_info {};
  const bool had_file = ::stat(target.c_str(), &old_info) == 0;
  if (had_file && !S_ISREG(old_info.st_mode)) return std::make_error_code(std::errc::invalid_argument);

  std::filesystem::path temp;
  const int fd = CreateTemporary(target, temp);
  if (fd < 0) return LastError();
  std::error_code error = WriteAll(fd, bytes);
  if (!error && had_file && ::fchmod(fd, old_info.st_mode & 07777) != 0) error = LastError();
  // Delayed allocation may report a full disk only here or at close.
  if (!error && ::fsync(fd) != 0) error = LastError();
  if (::close(fd) != 0 && !error) error = LastError();
  if (!error) {
    // What the disk holds must be what was meant, before it replaces anything.
    struct stat written {};
    if (::stat(temp.c_str(), &written) != 0) {
      error = LastError();
    } else if (static_cast<std::uintmax_t>(written.st_size) != bytes.size()) {
      error = std::make_error_code(std::errc::io_error);
    }
  }
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  return SyncFolder(target);
}

std::string NotWrittenText(const std::error_code& error) { return "not written (" + error.message() + ")"; }

}  // namespace platform

namespace platform {

std::error_code WriteStandardOutput(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }

}  // namespace platform
