/*
 * Opens a serial device for exclusive use and later undoes that, with RawDevice carrying the
 * descriptor and the saved settings from one call to the other.
 */
#include "serial/raw_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "serial/kernel_console.h"

namespace serial {

RawDevice OpenRawDevice(const std::string& path) {
  RawDevice device;
  if (IsKernelConsole(path)) {
    device.error = ENODEV;
    return device;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    device.error = errno;
    return device;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0 || ::tcgetattr(fd, &device.saved) != 0) {
    // flock reports a lock held elsewhere as EWOULDBLOCK; callers get EBUSY. errno is read before
    // close can change it.
    device.error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return device;
  }
  device.fd = fd;
  return device;
}

void CloseRawDevice(RawDevice& device) {
  if (device.fd < 0) return;
  ::tcsetattr(device.fd, TCSANOW, &device.saved);
  ::ioctl(device.fd, TIOCNXCL);
  ::close(device.fd);
  device.fd = -1;
}

}  // namespace serial
