#pragma once
// Which symbolic links a file the user names may be read or written through. Links are
// followed here, in user space, so the kernel's protected_symlinks can't guard them: the
// same rule is kept here instead. A link in a sticky folder that others may write is
// followed only when the caller or the folder's owner made it; anywhere else it is.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <system_error>

namespace platform {

// The rule itself: `link` and `folder` as lstat() and stat() give them.
bool MayFollowLink(const struct stat& link, const struct stat& folder, uid_t caller);

// Where a name leads when its links are followed as far as the rule allows.
struct ResolvedName {
  std::filesystem::path file;    // the last name reached (links in folders above it are the kernel's)
  bool was_link = false;         // the name given is a symbolic link
  bool stopped_at_link = false;  // `file` is a link the rule forbids following
  bool found = false;            // `file` exists (false: a missing file or a dangling link)
  struct stat info {};           // lstat() of `file` when found
};

// Errors: what lstat/readlink gave but "no such file", too_many_symbolic_link_levels.
ResolvedName ResolveName(const std::filesystem::path& name, std::error_code& error);

}  // namespace platform
