#pragma once
// Reading a whole file the user named, whatever it turns out to be: "-" is standard
// input; a FIFO is opened without waiting for a writer (none: it reads as empty); a
// device or a folder is refused; symbolic links are followed only as symlink_rule.h
// allows; a wait for a pipe's bytes ends when the interrupt descriptor becomes readable.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace platform {

// Readable when the user asked to stop (Ctrl-C); -1 for none. Set once by the program.
void SetReadInterruptFd(int fd);

// What a reader takes besides a regular file.
struct ReadOptions {
  bool dash_is_standard_input = true;  // false: "-" is a file of that name
  bool pipes = true;                   // false: a FIFO is refused as a device is
};

// The bytes of `file`. Errors: is_a_directory, a FileRefusal that equals invalid_argument
// (a device or other file that is not a regular file, a FIFO or a pipe), file_too_large
// (above `max_bytes`), interrupted (the user stopped the wait), FileRefusal::
// kLinkNotFollowed (another user's link in a shared folder), or what open/read gave.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file, std::size_t max_bytes,
                                         std::error_code& error, ReadOptions options = {});

}  // namespace platform
