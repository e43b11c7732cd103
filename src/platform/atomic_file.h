#pragma once
// Files written whole or not at all. The bytes go to a temporary file in the target's
// folder; every write, the flush and the close are checked, the file is synced, renamed
// over the target, and the folder synced. On any failure the temporary file is removed
// and the old file stays as it was, byte for byte.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// What the writer did with a symbolic link at the name it was given.
struct WrittenFile {
  enum class Link {
    kNone,              // no link: `file` is the name given
    kFollowed,          // the file the link names was replaced; the link stays
    kReplacedForeign,   // another user's link in a sticky shared folder, not followed
    kReplacedDangling,  // a link that named no file
  };
  Link link = Link::kNone;
  std::filesystem::path name;  // the name given, or the link replaced
  std::filesystem::path file;  // where the bytes went
};

// Links are followed as the kernel's protected_symlinks rule allows (symlink_rule.h);
// any other link is replaced by a regular file, as `sed -i` does. A replaced file's
// owner, group and permissions are kept where the caller may set them; a new file gets
// 0666 less the umask. Creates no folders. A device, folder, pipe or socket is refused
// (FileRefusal). An empty error code when the file now holds `bytes`; `written` then
// tells where they went.
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    WrittenFile* written = nullptr);

// One line on a link met: "replaced the symbolic link /tmp/room.json with a regular
// file: ..." or "wrote /etc/x through the symbolic link ~/x"; empty when there was none.
std::string WrittenFileText(const WrittenFile& written);

// "<name>: not written (Permission denied)", or for a name that is no file
// "/dev/null is a device, not a file; nothing written".
std::string NotWrittenText(const std::string& name, const std::error_code& error);

// "not written (No space left on device)": how every program tells a failed write.
std::string NotWrittenText(const std::error_code& error);

}  // namespace platform

namespace platform {

// Writes all of `bytes` to standard output and flushes nothing else: a full disk, a
// closed descriptor or /dev/full is an error, not a silent loss.
std::error_code WriteStandardOutput(std::string_view bytes);

}  // namespace platform
