/*
 * Sorts the errno of a failed open with one switch; a value not listed becomes kOther.
 */
#include "serial/open_error.h"

#include <cerrno>

namespace serial {

OpenFailure ClassifyOpenError(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return OpenFailure::kNoPermission;
    case EBUSY:
#if EWOULDBLOCK != EBUSY
    // Compiled only where it differs from EBUSY, since duplicate case labels are an error.
    case EWOULDBLOCK:
#endif
      return OpenFailure::kInUse;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return OpenFailure::kMissing;
    default:
      return OpenFailure::kOther;
  }
}

}  // namespace serial
