#pragma once
// The kernel console, told by device identity rather than by name: opening it disturbs the
// machine (on the machines we build on ttyS0 is the system console) and it is never a
// controller. A device is the console when its device number equals that of a device
// named in <sysfs>/class/tty/console/active, or of <dev>/console, <dev>/tty0 or <dev>/tty,
// so a symlink, a /dev/serial/by-id name or another node of the same device counts too.
// Nothing here opens a device: device numbers come from stat() and from sysfs.
#include <string>
#include <sys/types.h>
#include <vector>

namespace serial {

class KernelConsole {
 public:
  explicit KernelConsole(const std::string& sysfs_root = "/sys", const std::string& dev_root = "/dev");

  // True when `device` (any path that leads to a character device) is the console.
  bool Contains(const std::string& device) const;

 private:
  std::vector<dev_t> numbers_;
};

// The rule on this machine's /sys and /dev.
bool IsKernelConsole(const std::string& device);

}  // namespace serial
