#pragma once
// Names the readers and the writer refuse for what they are, not for a system call's
// words: "/dev/null is a device, not a file" says more than "Invalid argument".
#include <sys/types.h>

#include <system_error>

namespace platform {

enum class FileRefusal {
  kDevice = 1,
  kFolder,
  kPipe,
  kSocket,
  kLinkNotFollowed,  // another user's symbolic link in a shared folder
};

const std::error_category& FileRefusalCategory();
std::error_code make_error_code(FileRefusal refusal);

// What a name that is not a regular file is, from its st_mode.
FileRefusal RefusalForKind(mode_t mode);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::FileRefusal> : std::true_type {};
