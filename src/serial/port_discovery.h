#pragma once
// Finding the serial ports of this machine, and handing them to the port search one at a
// time: a sorted list of port numbers (port_number.h) read afresh at the start of every
// pass, with a cursor that wraps to a new pass after the last port.
//
// Ports come from sysfs: every /sys/class/tty entry with a device behind it, except the
// virtual terminals, the phantom ttyS entries of UARTs that are not fitted (type
// PORT_UNKNOWN) and the kernel console (kernel_console.h). When the variable
// ORVANE_SERIAL_PORTS is set, its colon-separated device paths replace that list (an empty
// value means no port at all; the console is left out of it too), so a user can limit the
// search to a known adapter and tests use pseudo-terminals only.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "serial/port_number.h"

namespace serial {

// The UART type (PORT_UNKNOWN is 0) that TIOCGSERIAL reports for an 8250 node; nullopt
// when the node cannot be opened or asked.
using UartTypeProbe = std::function<std::optional<int>(const std::string& device_path)>;
std::optional<int> ProbeUartType(const std::string& device_path);

struct PortDiscoveryOptions {
  std::string sysfs_root = "/sys";
  std::string dev_root = "/dev";
  // Asked only for serial8250 ports on kernels that do not publish their type in sysfs.
  UartTypeProbe probe_uart_type = ProbeUartType;
  // The variable whose device list replaces discovery; empty to ignore the environment.
  std::string override_variable = "ORVANE_SERIAL_PORTS";
};

// Device paths of the serial ports that sysfs shows, ordered by name (ttyS2 before
// ttyS10); nullopt when the tty class folder cannot be read.
std::optional<std::vector<std::string>> ListSysfsSerialDevices(const PortDiscoveryOptions& options);

class CPortList {
 public:
  explicit CPortList(PortDiscoveryOptions options = {});

  // Appends the ports found now, in ascending port order; returns how many, or -1 when
  // sysfs cannot be read at all.
  int EnumComPorts(std::vector<PortEntry>& result) const;
  // Reads the list anew; returns the number of ports in it. Without sysfs, the ttyS,
  // ttyUSB and ttyACM nodes present under the device folder stand in.
  int RefreshPortList();
  // The next port number, 0 when there is none. With restart, or at the start of a pass,
  // the list is read anew, so ports plugged in or removed count from the next pass on.
  int NextPort(bool restart);
  // The device of a port number in the current list; a fixed number not in the list maps
  // by the rule (unless ORVANE_SERIAL_PORTS is set); empty when the number names nothing.
  std::string DevicePath(int port);
  std::vector<PortEntry> Entries() const;

 private:
  int RefreshLocked();
  std::vector<std::string> ListDevFolder() const;
  bool OverrideActive() const;

  const PortDiscoveryOptions options_;
  mutable std::mutex lock_;
  std::vector<PortEntry> entries_;
  std::size_t cursor_ = 0;
  bool enumerated_ = false;
};

// The devices named in the override variable that are the kernel console (kernel_console.h):
// they are left out of the list, and whoever shows the list may say so.
std::vector<std::string> RequestedConsoleDevices(const PortDiscoveryOptions& options);

// The process-wide list used by the port search and by CSerialPort::Open.
CPortList& ProcessPortList();
inline int RefreshPortList() { return ProcessPortList().RefreshPortList(); }
inline int NextPort(bool restart) { return ProcessPortList().NextPort(restart); }
inline std::string PortDevicePath(int port) { return ProcessPortList().DevicePath(port); }

}  // namespace serial
