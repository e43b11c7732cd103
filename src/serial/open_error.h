#pragma once
// What a failed open of a serial device means to the user, from its errno: the one place
// that sorts the errors, for the link, the port list and the tool alike.
namespace serial {

enum class OpenFailure {
  kNoPermission,  // EACCES, EPERM: on Linux, not in the dialout group
  kInUse,         // EBUSY, EWOULDBLOCK: another program holds the port (TIOCEXCL or its lock)
  kMissing,       // ENOENT, ENXIO, ENODEV: no such device (or one that is never opened)
  kOther,
};

OpenFailure ClassifyOpenError(int error);

}  // namespace serial
