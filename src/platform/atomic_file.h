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

// A symbolic link is followed: the file it names is replaced and the link stays. An
// existing file's permissions are kept; a new file gets 0666 less the umask. Creates no
// folders. An empty error code when the file now holds `bytes`.
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// "not written (No space left on device)": how every program tells a failed write.
std::string NotWrittenText(const std::error_code& error);

}  // namespace platform

namespace platform {

// Writes all of `bytes` to standard output and flushes nothing else: a full disk, a
// closed descriptor or /dev/full is an error, not a silent loss.
std::error_code WriteStandardOutput(std::string_view bytes);

}  // namespace platform
