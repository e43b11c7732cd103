#include "serial/port_discovery.h"

#include <gtest/gtest.h>
#include <linux/serial.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using serial::PortEntry;

// A fake /sys and /dev. Nothing in these tests looks at the real ones: the probe is
// replaced, and the environment override uses a variable of the test's own unless the
// test is about ORVANE_SERIAL_PORTS itself.
class FakeSysfs {
 public:
  FakeSysfs() {
    char pattern[] = "/tmp/serial-sysfs-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(ClassDir());
    fs::create_directories(DevRoot());
  }
  ~FakeSysfs() { fs::remove_all(root_); }

  std::string SysRoot() const { return (root_ / "sys").string(); }
  std::string DevRoot() const { return (root_ / "dev").string(); }

  // A tty below `parent` (a folder under /sys/devices) with its class link, optionally
  // with a device link, a driver and a UART type attribute.
  void AddTty(const std::string& name, const std::string& parent, bool with_device = true,
              const std::string& driver = "", std::optional<int> type = std::nullopt) {
    const fs::path device_dir = root_ / "sys" / "devices" / parent;
    const fs::path tty_dir = device_dir / "tty" / name;
    fs::create_directories(tty_dir);
    fs::create_directory_symlink(fs::path("../../devices") / parent / "tty" / name, ClassDir() / name);
    if (with_device) fs::create_directory_symlink("../..", tty_dir / "device");
    if (!driver.empty()) {
      const fs::path driver_dir = root_ / "sys" / "bus" / "platform" / "drivers" / driver;
      fs::create_directories(driver_dir);
      fs::create_directory_symlink(driver_dir, device_dir / "driver");
    }
    if (type) std::ofstream(tty_dir / "type") << *type << "\n";
  }
  void Remove(const std::string& name) { fs::remove(ClassDir() / name); }
  // The kernel's console devices, as /sys/class/tty/console/active names them.
  void SetConsole(const std::string& names) {
    fs::create_directories(ClassDir() / "console");
    std::ofstream(ClassDir() / "console" / "active") << names << "\n";
  }
  void TouchDev(const std::string& name) { std::ofstream(root_ / "dev" / name) << ""; }

  serial::PortDiscoveryOptions Options(serial::UartTypeProbe probe = nullptr) const {
    serial::PortDiscoveryOptions options;
    options.sysfs_root = SysRoot();
    options.dev_root = DevRoot();
    options.probe_uart_type = probe ? probe : [](const std::string&) { return std::optional<int>(PORT_16550A); };
    options.override_variable = "ORVANE_TEST_UNSET_PORTS";
    return options;
  }

 private:
  fs::path ClassDir() const { return root_ / "sys" / "class" / "tty"; }
  fs::path root_;
};

TEST(PortDiscoveryTest, ListsRealPortsAndSkipsVirtualAndPhantomOnes) {
  FakeSysfs tree;
  tree.AddTty("ttyS0", "pnp0/00:04", true, "serial", PORT_16550A);
  tree.AddTty("ttyS1", "platform/serial8250/a", true, "serial8250", PORT_UNKNOWN);
  tree.AddTty("ttyS2", "platform/serial8250/b", true, "serial8250");  // no type: probed, unknown
  tree.AddTty("ttyS3", "platform/serial8250/c", true, "serial8250");  // no type: probed, fitted
  tree.AddTty("ttyS10", "pci0/0000:05:00.0", true, "serial", PORT_16550A);
  tree.AddTty("tty0", "virtual/tty", false);
  tree.AddTty("console", "virtual/tty", false);
  tree.AddTty("ptmx", "virtual/tty", true);  // even with a device link, virtual stays out
  tree.AddTty("rfcomm0", "bt/hci0", false);  // no device behind it
  tree.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", true, "ftdi_sio");
  tree.AddTty("ttyACM1", "pci0/usb1/1-2/1-2:1.0", true, "cdc_acm");
  tree.AddTty("ttyAMA0", "platform/fe201000.serial", true, "uart-pl011", 32);  // PORT_AMBA

  std::vector<std::string> probed;
  serial::CPortList list(tree.Options([&](const std::string& path) {
    probed.push_back(path);
    return std::optional<int>(path.ends_with("ttyS2") ? PORT_UNKNOWN : PORT_16550A);
  }));
  std::vector<PortEntry> found;
  ASSERT_EQ(list.EnumComPorts(found), 6);
  const std::string dev = tree.DevRoot() + "/";
  const std::vector<PortEntry> expected = {
      {1, dev + "ttyS0"},     {4, dev + "ttyS3"},     {11, dev + "ttyS10"},
      {65, dev + "ttyUSB0"},  {130, dev + "ttyACM1"}, {193, dev + "ttyAMA0"},
  };
  EXPECT_EQ(found, expected);
  // Only 8250 ports without a published type are opened, and only under the fake /dev.
  EXPECT_EQ(probed, (std::vector<std::string>{dev + "ttyS2", dev + "ttyS3"}));
}

// The console is a fitted UART like any other, but opening it disturbs the machine: it is
// never listed, never probed, and its fixed number maps to nothing.
TEST(PortDiscoveryTest, KernelConsoleIsNeverListedProbedOrMapped) {
  FakeSysfs tree;
  tree.SetConsole("tty0 ttyS0");
  tree.AddTty("ttyS0", "platform/serial8250/a", true, "serial8250");  // no type: would be probed
  tree.AddTty("ttyS1", "platform/serial8250/b", true, "serial8250");
  tree.AddTty("ttyUSB0", "usb/a", true, "ftdi_sio");
  std::vector<std::string> probed;
  serial::CPortList list(tree.Options([&](const std::string& path) {
    probed.push_back(path);
    return std::optional<int>(PORT_16550A);
  }));
  const std::string dev = tree.DevRoot() + "/";
  std::vector<int> handed_out;
  for (int i = 0; i < 4; ++i) handed_out.push_back(list.NextPort(i == 0));
  EXPECT_EQ(handed_out, (std::vector<int>{2, 65, 2, 65}));
  EXPECT_EQ(list.DevicePath(1), "");
  EXPECT_EQ(std::count(probed.begin(), probed.end(), dev + "ttyS0"), 0);
  EXPECT_GT(std::count(probed.begin(), probed.end(), dev + "ttyS1"), 0);
}

TEST(PortDiscoveryTest, CursorWrapsWithAFreshEnumeration) {
  FakeSysfs tree;
  tree.AddTty("ttyUSB1", "usb/a", true, "ftdi_sio");
  tree.AddTty("ttyS2", "pnp/b", true, "serial", PORT_16550A);
  serial::CPortList list(tree.Options());

  EXPECT_EQ(list.NextPort(true), 3);
  tree.AddTty("ttyACM0", "usb/c", true, "cdc_acm");  // plugged in mid-pass
  tree.Remove("ttyUSB1");                             // pulled mid-pass
  EXPECT_EQ(list.NextPort(false), 66);                // the pass keeps its list
  EXPECT_EQ(list.NextPort(false), 3);                 // next pass: read anew
  EXPECT_EQ(list.NextPort(false), 129);
  EXPECT_EQ(list.NextPort(false), 3);
  EXPECT_EQ(list.NextPort(true), 3);  // restart begins at the front
}

TEST(PortDiscoveryTest, NoPortGivesZeroUntilOneAppears) {
  FakeSysfs tree;
  tree.AddTty("tty0", "virtual/tty", false);
  serial::CPortList list(tree.Options());
  EXPECT_EQ(list.NextPort(true), 0);
  EXPECT_EQ(list.NextPort(false), 0);
  tree.AddTty("ttyUSB0", "usb/a", true, "ftdi_sio");
  EXPECT_EQ(list.NextPort(false), 65);
}

TEST(PortDiscoveryTest, WithoutSysfsTheDeviceFolderStandsIn) {
  FakeSysfs tree;
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB2", "ttyACM0", "tty5", "null"}) tree.TouchDev(name);
  auto options = tree.Options([](const std::string& path) {
    return std::optional<int>(path.ends_with("ttyS1") ? PORT_UNKNOWN : PORT_16550A);
  });
  options.sysfs_root = tree.SysRoot() + "/missing";
  serial::CPortList list(options);
  std::vector<PortEntry> found;
  EXPECT_EQ(list.EnumComPorts(found), -1);
  EXPECT_EQ(list.RefreshPortList(), 3);
  const std::string dev = tree.DevRoot() + "/";
  EXPECT_EQ(list.Entries(), (std::vector<PortEntry>{{1, dev + "ttyS0"}, {67, dev + "ttyUSB2"}, {129, dev + "ttyACM0"}}));
}

TEST(PortDiscoveryTest, EnvironmentListReplacesDiscovery) {
  FakeSysfs tree;
  tree.AddTty("ttyS0", "pnp/a", true, "serial", PORT_16550A);
  tree.AddTty("ttyS4", "pnp/b", true, "serial", PORT_16550A);
  auto options = tree.Options();
  options.override_variable = "ORVANE_SERIAL_PORTS";
  serial::CPortList list(options);

  ASSERT_EQ(setenv("ORVANE_SERIAL_PORTS", "/dev/pts/7:/dev/ttyUSB1:/dev/pts/2", 1), 0);
  EXPECT_EQ(list.RefreshPortList(), 3);
  EXPECT_EQ(list.Entries(),
            (std::vector<PortEntry>{{66, "/dev/ttyUSB1"}, {193, "/dev/pts/7"}, {194, "/dev/pts/2"}}));
  EXPECT_EQ(list.DevicePath(193), "/dev/pts/7");
  EXPECT_EQ(list.DevicePath(66), "/dev/ttyUSB1");
  EXPECT_EQ(list.DevicePath(1), "");  // discovered ports are out of reach while the list is set

  ASSERT_EQ(setenv("ORVANE_SERIAL_PORTS", "", 1), 0);
  EXPECT_EQ(list.NextPort(true), 0);

  ASSERT_EQ(unsetenv("ORVANE_SERIAL_PORTS"), 0);
  EXPECT_EQ(list.NextPort(true), 1);
  EXPECT_EQ(list.DevicePath(5), tree.DevRoot() + "/ttyS4");
  EXPECT_EQ(list.DevicePath(70), tree.DevRoot() + "/ttyUSB5");  // fixed numbers map by the rule
  EXPECT_EQ(list.DevicePath(200), "");
}

}  // namespace
