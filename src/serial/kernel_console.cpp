/*
 * Collects the device numbers of the kernel console once, in the constructor, and then answers
 * Contains by comparing a path's own number with that list. The numbers come from two sources,
 * sysfs and the device nodes, and one that cannot be read is skipped.
 */
#include "serial/kernel_console.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace serial {

namespace fs = std::filesystem;

namespace {

bool DeviceNumber(const std::string& path, dev_t& number) {
  struct stat info {};
  // stat follows symlinks, so an alias yields the number of the device it leads to.
  if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  number = info.st_rdev;
  return true;
}

// sysfs gives each tty's number as "major:minor" in its dev file, also where /dev has no
// node of that name.
bool SysfsDeviceNumber(const fs::path& dev_file, dev_t& number) {
  std::ifstream in(dev_file);
  unsigned major_number = 0;
  unsigned minor_number = 0;
  char colon = 0;
  if (!(in >> major_number >> colon >> minor_number) || colon != ':') return false;
  // A dev file holding 4:64 becomes makedev(4, 64).
  number = makedev(major_number, minor_number);
  return true;
}

}  // namespace

KernelConsole::KernelConsole(const std::string& sysfs_root, const std::string& dev_root) {
  const fs::path tty_class = fs::path(sysfs_root) / "class" / "tty";
  std::ifstream active(tty_class / "console" / "active");
  // A missing file ends the loop at once, leaving just the aliases below.
  for (std::string name; active >> name;) {
    dev_t number = 0;
    if (SysfsDeviceNumber(tty_class / name / "dev", number)) numbers_.push_back(number);
    if (DeviceNumber(dev_root + "/" + name, number)) numbers_.push_back(number);
  }
  for (const char* alias : {"console", "tty0", "tty"}) {
    dev_t number = 0;
    if (DeviceNumber(dev_root + "/" + alias, number)) numbers_.push_back(number);
  }
}

bool KernelConsole::Contains(const std::string& device) const {
  dev_t number = 0;
  // A path that cannot be examined counts as not the console.
  if (!DeviceNumber(device, number)) return false;
  return std::find(numbers_.begin(), numbers_.end(), number) != numbers_.end();
}

bool IsKernelConsole(const std::string& device) { return KernelConsole().Contains(device); }

}  // namespace serial
