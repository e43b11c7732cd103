#include "platform/atomic_file.h"
#include "platform/file_refusal.h"
#include "platform/last_error.h"
#include "platform/symlink_rule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace platform {

namespace {

// Where the bytes go: through the links the rule lets the writer follow. A link it may
// not follow, or one that names no file, is itself replaced by the new file.
WrittenFile Destination(const std::filesystem::path& file, const ResolvedName& resolved) {
  using Link = WrittenFile::Link;
  if (!resolved.was_link) return {Link::kNone, file, file};
  if (resolved.stopped_at_link) return {Link::kReplacedForeign, resolved.file, resolved.file};
  if (!resolved.found) return {Link::kReplacedDangling, file, file};
  return {Link::kFollowed, file, resolved.file};
}

// The old file's owner, group and permissions for its replacement. Only root may give a
// file away; a user keeps at least the group where it is theirs, and the permissions.
std::error_code KeepOwnerAndMode(int fd, const struct stat& old_info) {
  const bool owner_kept = ::fchown(fd, old_info.st_uid, old_info.st_gid) == 0;
  const bool group_kept = owner_kept || ::fchown(fd, static_cast<uid_t>(-1), old_info.st_gid) == 0;
  static_cast<void>(group_kept);  // else the caller's group: the file is written all the same
  if (::fchmod(fd, old_info.st_mode & 07777) != 0) return LastError();
  return {};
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

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    WrittenFile* written) {
  std::error_code error;
  const ResolvedName resolved = ResolveName(file, error);
  if (error) return error;
  WrittenFile done = Destination(file, resolved);
  const std::filesystem::path& target = done.file;
  // A replaced link's target is not the old file: nothing of it is kept.
  const bool had_file = resolved.found && !resolved.stopped_at_link;
  if (had_file && !S_ISREG(resolved.info.st_mode)) return RefusalForKind(resolved.info.st_mode);

  std::filesystem::path temp;
  const int fd = CreateTemporary(target, temp);
  if (fd < 0) return LastError();
  error = WriteAll(fd, bytes);
  if (!error && had_file) error = KeepOwnerAndMode(fd, resolved.info);
  // Delayed allocation may report a full disk only here or at close.
  if (!error && ::fsync(fd) != 0) error = LastError();
  if (::close(fd) != 0 && !error) error = LastError();
  if (!error) {
    // What the disk holds must be what was meant, before it replaces anything.
    struct stat on_disk {};
    if (::stat(temp.c_str(), &on_disk) != 0) {
      error = LastError();
    } else if (static_cast<std::uintmax_t>(on_disk.st_size) != bytes.size()) {
      error = std::make_error_code(std::errc::io_error);
    }
  }
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  error = SyncFolder(target);
  if (!error && written != nullptr) *written = std::move(done);
  return error;
}

std::string WrittenFileText(const WrittenFile& written) {
  switch (written.link) {
    case WrittenFile::Link::kNone: return {};
    case WrittenFile::Link::kFollowed:
      return "wrote " + written.file.string() + " through the symbolic link " + written.name.string();
    case WrittenFile::Link::kReplacedForeign:
      return "replaced the symbolic link " + written.name.string() +
             " with a regular file: another user's link in a shared folder is not followed";
    case WrittenFile::Link::kReplacedDangling:
      return "replaced the symbolic link " + written.name.string() + ", which named no file, with a regular file";
  }
  return {};
}

std::string NotWrittenText(const std::string& name, const std::error_code& error) {
  if (error.category() == FileRefusalCategory()) return name + " is " + error.message() + "; nothing written";
  return name + ": " + NotWrittenText(error);
}

std::string NotWrittenText(const std::error_code& error) { return "not written (" + error.message() + ")"; }

}  // namespace platform

namespace platform {

std::error_code WriteStandardOutput(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); }

}  // namespace platform
