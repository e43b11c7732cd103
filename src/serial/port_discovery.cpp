/*
 * Finds the serial ports worth trying and hands them out one at a time. A device list in the
 * override variable wins; otherwise sysfs is read, and the device folder is used only when sysfs
 * cannot be listed. Each route drops the kernel console before a port can be probed or listed, and
 * the survivors get numbers from AssignPortNumbers. CPortList keeps the numbered list and a cursor
 * under one lock: NextPort steps through it, and DevicePath turns a number back into a path.
 */
#include "serial/port_discovery.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "serial/kernel_console.h"

namespace serial {

namespace fs = std::filesystem;

namespace {

// Orders tty names as people read them: ttyS2 before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Splits off the trailing digits and compares their count before their text: ttyS2 gives (ttyS,
  // 1, 2) and ttyS10 gives (ttyS, 2, 10), so no number is parsed and none can overflow.
  const auto split = [](const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    const std::string tail = name.substr(digits);
    return std::make_tuple(name.substr(0, digits), tail.size(), tail);
  };
  return split(a) < split(b);
}

std::optional<int> ReadIntFile(const fs::path& path) {
  std::ifstream in(path);
  int value = 0;
  if (in >> value) return value;
  return std::nullopt;
}

bool DriverIs8250(const fs::path& class_entry) {
  std::error_code error;
  const fs::path driver = fs::read_symlink(class_entry / "device" / "driver", error);
  return !error && driver.filename() == "serial8250";
}

// A serial port sysfs shows: a real device behind it, and for a UART one that is fitted.
bool IsUsablePort(const fs::path& class_entry, const std::string& device_path,
                  const PortDiscoveryOptions& options) {
  std::error_code error;
  // Class entries link into /sys/devices; virtual terminals, ptmx and the console live
  // under devices/virtual and have no hardware.
  const fs::path target = fs::read_symlink(class_entry, error);
  if (!error && target.string().find("virtual") != std::string::npos) return false;
  if (!fs::exists(class_entry / "device", error)) return false;
  // Every PC lists ttyS0..ttyS31 whether or not a UART answers there; trying each phantom
  // would cost the search a time-out per port.
  if (const auto type = ReadIntFile(class_entry / "type")) return *type != 0;
  // Reached only when the type file gives no number. Probing opens the device, so callers must
  // have ruled out the console.
  if (DriverIs8250(class_entry) && options.probe_uart_type) {
    const auto type = options.probe_uart_type(device_path);
    // An unanswered probe, for example an open without permission, keeps the port.
    if (type && *type == PORT_UNKNOWN) return false;
  }
  return true;
}

// The devices the kernel writes its console to. Opening one of them (even to ask its
// UART type) disturbs the machine, and it is never a controller.
std::vector<std::string> ConsoleNames(const std::string& sysfs_root) {
  std::ifstream in(fs::path(sysfs_root) / "class" / "tty" / "console" / "active");
  std::vector<std::string> names;
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

bool IsConsole(const std::vector<std::string>& consoles, const std::string& name) {
  return std::find(consoles.begin(), consoles.end(), name) != consoles.end();
}

}  // namespace

std::optional<int> ProbeUartType(const std::string& device_path) {
  // Non-blocking so a modem-control line cannot hold the open, no controlling terminal.
  const int fd = ::open(device_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  serial_struct info{};
  const bool asked = ::ioctl(fd, TIOCGSERIAL, &info) == 0;
  ::close(fd);
  if (!asked) return std::nullopt;
  return info.type;
}

std::optional<std::vector<std::string>> ListSysfsSerialDevices(const PortDiscoveryOptions& options) {
  const fs::path class_dir = fs::path(options.sysfs_root) / "class" / "tty";
  std::error_code error;
  fs::directory_iterator it(class_dir, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    // A failure midway keeps the names read so far; only a folder that cannot be opened at all
    // gives nullopt.
    if (error) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  const std::vector<std::string> consoles = ConsoleNames(options.sysfs_root);
  const KernelConsole console(options.sysfs_root, options.dev_root);
  std::vector<std::string> paths;
  for (const auto& name : names) {
    const std::string device_path = options.dev_root + "/" + name;
    // Checked by name and by device number, and before IsUsablePort, which may open the device to
    // probe it.
    if (IsConsole(consoles, name) || console.Contains(device_path)) continue;
    if (IsUsablePort(class_dir / name, device_path, options)) paths.push_back(device_path);
  }
  return paths;
}

CPortList::CPortList(PortDiscoveryOptions options) : options_(std::move(options)) {}

bool CPortList::OverrideActive() const {
  // Being set is enough, whatever the content, so an override that names only console devices
  // leaves the list empty instead of starting a scan.
  return !options_.override_variable.empty() && std::getenv(options_.override_variable.c_str()) != nullptr;
}

int CPortList::EnumComPorts(std::vector<PortEntry>& result) const {
  std::vector<std::string> paths;
  if (OverrideActive()) {
    // Named devices get the console rule too: a name or a symlink must not smuggle it in.
    const KernelConsole console(options_.sysfs_root, options_.dev_root);
    for (std::string& path : SplitDeviceList(std::getenv(options_.override_variable.c_str()), options_.dev_root))
      if (!console.Contains(path)) paths.push_back(std::move(path));
  } else if (auto listed = ListSysfsSerialDevices(options_)) {
    paths = std::move(*listed);
  } else {
    // -1 is kept apart from 0: RefreshLocked falls back to the device folder on -1, while an empty
    // list stands as found.
    return -1;
  }
  const auto entries = AssignPortNumbers(paths);
  // Adds to what the caller passed in, yet the count returned covers the new entries alone.
  result.insert(result.end(), entries.begin(), entries.end());
  return static_cast<int>(entries.size());
}

std::vector<std::string> CPortList::ListDevFolder() const {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(options_.dev_root, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (FixedPortNumber(name) != 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  const std::vector<std::string> consoles = ConsoleNames(options_.sysfs_root);
  const KernelConsole console(options_.sysfs_root, options_.dev_root);
  std::vector<std::string> paths;
  for (const auto& name : names) {
    const std::string path = options_.dev_root + "/" + name;
    if (IsConsole(consoles, name) || console.Contains(path)) continue;
    // Only ttyS names numbered below kFirstUsbPort are probed; here too, no answer keeps the port.
    if (name.rfind("ttyS", 0) == 0 && FixedPortNumber(name) < kFirstUsbPort && options_.probe_uart_type) {
      const auto type = options_.probe_uart_type(path);
      if (type && *type == PORT_UNKNOWN) continue;
    }
    paths.push_back(path);
  }
  return paths;
}

// The caller must hold lock_. The cursor is left alone, so after a refresh NextPort may find it
// past the end and start over.
int CPortList::RefreshLocked() {
  entries_.clear();
  enumerated_ = true;
  if (EnumComPorts(entries_) < 0) entries_ = AssignPortNumbers(ListDevFolder());
  return static_cast<int>(entries_.size());
}

int CPortList::RefreshPortList() {
  std::lock_guard guard(lock_);
  return RefreshLocked();
}

int CPortList::NextPort(bool restart) {
  std::lock_guard guard(lock_);
  // With two ports, calls give the first, the second, then cursor_ 2 >= 2 rescans and gives the
  // first again. An empty list rescans on each call.
  if (restart || cursor_ >= entries_.size()) {
    cursor_ = 0;
    RefreshLocked();
  } else if (cursor_ == 0) {
    // Nothing has been handed out in this round yet, so a list made earlier is renewed first.
    RefreshLocked();
  }
  if (entries_.empty()) return 0;
  return entries_[cursor_++].number;
}

std::string CPortList::DevicePath(int port) {
  std::lock_guard guard(lock_);
  if (!enumerated_) RefreshLocked();
  for (const auto& entry : entries_)
    if (entry.number == port) return entry.path;
  // Under an override, a number outside the list has no path; without one, the fixed name is tried
  // even if the scan skipped it.
  if (OverrideActive()) return {};
  const std::string name = FixedPortDeviceName(port);
  if (name.empty() || IsConsole(ConsoleNames(options_.sysfs_root), name)) return {};
  const std::string path = options_.dev_root + "/" + name;
  if (KernelConsole(options_.sysfs_root, options_.dev_root).Contains(path)) return {};
  return path;
}

// Reports what EnumComPorts silently drops: it splits the same list and keeps just the console
// devices.
std::vector<std::string> RequestedConsoleDevices(const PortDiscoveryOptions& options) {
  if (options.override_variable.empty()) return {};
  const char* list = std::getenv(options.override_variable.c_str());
  if (list == nullptr) return {};
  const KernelConsole console(options.sysfs_root, options.dev_root);
  std::vector<std::string> named;
  for (const std::string& path : SplitDeviceList(list, options.dev_root))
    if (console.Contains(path)) named.push_back(path);
  return named;
}

std::vector<PortEntry> CPortList::Entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

CPortList& ProcessPortList() {
  // Built on first use and shared by the whole process, so its callers share one cursor as well.
  static CPortList list;
  return list;
}

}  // namespace serial
