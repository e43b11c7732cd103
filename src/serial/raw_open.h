#pragma once
// The one way this program opens a serial device for talking to it: read-write without
// becoming its controlling terminal, non-blocking, with the advisory lock other serial
// programs honour (it also keeps out a second copy running as root, which TIOCEXCL does
// not), TIOCEXCL, and the line settings found saved so they can be put back. The kernel
// console is refused without being opened.
#include <termios.h>

#include <string>

namespace serial {

struct RawDevice {
  int fd = -1;     // -1 when the open failed
  int error = 0;   // errno of the step that failed: EBUSY when another holds the device,
                   // ENODEV for the kernel console
  termios saved{};
};

RawDevice OpenRawDevice(const std::string& path);
// Puts the saved line settings back, lets others open the device again and closes it.
void CloseRawDevice(RawDevice& device);

}  // namespace serial
