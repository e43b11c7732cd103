#pragma once
// Port numbers. The program names serial ports by a number from 1 to 255 (it travels in
// window messages and in the port list), fixed per device by this rule:
//
//   ttyS<n>    n = 0..63  ->   1 + n    (1..64)     on-board and PCI UARTs; ttyS0 is port 1
//   ttyUSB<n>  n = 0..63  ->  65 + n   (65..128)    USB serial adapters
//   ttyACM<n>  n = 0..63  -> 129 + n  (129..192)    USB CDC ACM devices
//   anything else         -> 193..255               in the order of the list, e.g. ttyAMA0,
//                                                    rfcomm0, or a pseudo-terminal /dev/pts/7
//
// The rule looks at the last component of the device path only. A device whose fixed
// number is already taken in the same list (the same name in two folders) is numbered
// like "anything else", so that within one list each number names one device. Devices
// beyond port 255 are left out of the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serial {

inline constexpr int kFirstPort = 1;
inline constexpr int kFirstUsbPort = 65;
inline constexpr int kFirstAcmPort = 129;
inline constexpr int kFirstExplicitPort = 193;
inline constexpr int kLastPort = 255;

struct PortEntry {
  int number = 0;
  std::string path;
  bool operator==(const PortEntry&) const = default;
};

// The fixed number of a device (by its last path component), 0 when it has none.
int FixedPortNumber(std::string_view device_path);

// The device name ("ttyUSB3") of a fixed port number, empty for 0 and the explicit range.
std::string FixedPortDeviceName(int port);

// Numbers the devices by the rule, the explicit range in the order given, and returns
// them in ascending port order (devices with equal standing keep their order).
std::vector<PortEntry> AssignPortNumbers(const std::vector<std::string>& device_paths);

// Splits a colon-separated device list; empty items are dropped, and an item without a
// slash names a device under dev_root.
std::vector<std::string> SplitDeviceList(std::string_view list, std::string_view dev_root = "/dev");

}  // namespace serial
