/*
 * Follows a name link by link in user space and asks MayFollowLink before each step. The walk ends
 * at a file that is no link, a missing name, a forbidden link or an error, and the result tells
 * these apart.
 */
#include "platform/symlink_rule.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/last_error.h"

namespace platform {

namespace {

// As many links as the kernel follows in one name before it gives ELOOP.
constexpr int kMaxLinks = 40;

std::filesystem::path FolderOf(const std::filesystem::path& name) {
  return name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
}

std::filesystem::path LinkText(const std::filesystem::path& link, std::error_code& error) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) {
      error = LastError();
      return {};
    }
    // readlink cuts a long text silently, so a full buffer may mean a cut one: a text of 256 bytes
    // is read again with 512.
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

}  // namespace

bool MayFollowLink(const struct stat& link, const struct stat& folder, uid_t caller) {
  const bool shared_folder = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared_folder || link.st_uid == caller || link.st_uid == folder.st_uid;
}

ResolvedName ResolveName(const std::filesystem::path& name, std::error_code& error) {
  error.clear();
  ResolvedName resolved;
  resolved.file = name;
  for (int links = 0;; ++links) {
    if (::lstat(resolved.file.c_str(), &resolved.info) != 0) {
      // A missing name is a result, not an error: `file` then holds the name that doesn't exist.
      if (errno != ENOENT) error = LastError();
      return resolved;
    }
    resolved.found = true;
    if (!S_ISLNK(resolved.info.st_mode)) return resolved;
    if (links == 0) resolved.was_link = true;
    // Forty links are followed; a forty-first is the error.
    if (links == kMaxLinks) {
      error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return resolved;
    }
    struct stat folder {};
    if (::stat(FolderOf(resolved.file).c_str(), &folder) != 0) {
      error = LastError();
      return resolved;
    }
    if (!MayFollowLink(resolved.info, folder, ::geteuid())) {
      resolved.stopped_at_link = true;
      return resolved;
    }
    const std::filesystem::path text = LinkText(resolved.file, error);
    if (error) return resolved;
    // A relative text counts from the link's own folder: "../c" in /a/b/link gives /a/b/../c.
    resolved.file = text.is_absolute() ? text : FolderOf(resolved.file) / text;
    resolved.found = false;
  }
}

}  // namespace platform
