// Serial ports as orvane lists them: sysfs details on a fake tree, the kernel console left
// out, states from a real open; and the probe of several ports at once.
#include <QJsonArray>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "serial/port_inventory.h"
#include "cli_fixture.h"
#include "serial/pty_pair.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

// A fake /sys and /dev with a USB adapter (and its by-id link), a fitted UART, the
// kernel console's UART, and a phantom UART.
class FakeTree {
 public:
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a string
  // literal.
  FakeTree() {
    char pattern[] = "/tmp/orvane-sysfs-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "sys/class/tty/console");
    fs::create_directories(root_ / "dev/serial/by-id");
    // Leaves an empty console list, so the file exists even in a tree where Console() is not
    // called.
    std::ofstream(root_ / "sys/class/tty/console/active", std::ios::trunc);
  }
  ~FakeTree() { fs::remove_all(root_); }

  // Builds the tty's folder below its parent device, then the links that lead to it and from it to
  // the device and driver. Without a type, no type file is written, which is how the USB adapter
  // is set up here.
  void AddTty(const std::string& name, const std::string& parent, const std::string& driver, std::optional<int> type) {
    const fs::path device = root_ / "sys/devices" / parent;
    const fs::path tty = device / "tty" / name;
    fs::create_directories(tty);
    // A relative target is resolved from the folder that holds the link, so from sys/class/tty the
    // two steps up lead to sys, and the link stays inside the fake tree.
    fs::create_directory_symlink(fs::path("../../devices") / parent / "tty" / name, root_ / "sys/class/tty" / name);
    // Two steps up from the tty's folder is the parent device: for ttyS1 the link in
    // pnp0/00:05/tty/ttyS1 leads to pnp0/00:05.
    fs::create_directory_symlink("../..", tty / "device");
    const fs::path driver_dir = root_ / "sys/bus/drivers" / driver;
    fs::create_directories(driver_dir);
    // Creating a link that already exists throws, so a second tty under the same parent keeps the
    // first one's driver link.
    if (!fs::exists(device / "driver")) fs::create_directory_symlink(driver_dir, device / "driver");
    if (type) std::ofstream(tty / "type") << *type << "\n";
    std::ofstream(root_ / "dev" / name) << "";
  }
  // Call this after AddTty has created the folders, since an ofstream does not create them and
  // would fail without a word. The folder given is an ancestor of the tty's parent: pci0/usb1/1-1
  // lies two levels above pci0/usb1/1-1/1-1:1.0/ttyUSB0.
  void UsbAttributes(const std::string& usb_device) {
    const fs::path folder = root_ / "sys/devices" / usb_device;
    std::ofstream(folder / "idVendor") << "0403\n";
    std::ofstream(folder / "idProduct") << "6001\n";
    std::ofstream(folder / "manufacturer") << "FTDI\n";
    std::ofstream(folder / "product") << "FT232R USB UART\n";
    std::ofstream(folder / "serial") << "A50285BI\n";
  }
  // Names are separated by spaces, and each call replaces the earlier list.
  void Console(const std::string& names) { std::ofstream(root_ / "sys/class/tty/console/active") << names << "\n"; }

  serial::InventoryOptions Options() const {
    return {(root_ / "sys").string(), (root_ / "dev").string(), "ORVANE_TEST_UNSET_PORTS"};
  }
  std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }
  fs::path root_;
};

TEST(CliPortInventoryTest, SysfsDetailsAndTheConsoleLeftOut) {
  FakeTree tree;
  tree.AddTty("ttyS0", "pnp0/00:04", "serial", 4);    // the console, fitted
  tree.AddTty("ttyS1", "pnp0/00:05", "serial", 4);    // fitted
  tree.AddTty("ttyS2", "pnp0/00:06", "serial", 0);    // phantom
  tree.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio", std::nullopt);
  tree.UsbAttributes("pci0/usb1/1-1");
  fs::create_symlink("../../ttyUSB0", tree.root_ / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  tree.Console("tty0 ttyS0");

  const serial::Inventory inventory = serial::TakeInventory(tree.Options(), true);
  EXPECT_TRUE(inventory.consoles_left_out.empty());  // not asked for: left out without a word
  // Of the four ttys, ttyS0 drops out as a console and ttyS2 for its type 0, which leaves ttyS1
  // and ttyUSB0 in that order.
  ASSERT_EQ(inventory.ports.size(), 2u);
  const serial::PortDetails& uart = inventory.ports[0];
  EXPECT_EQ(uart.number, 2);
  EXPECT_EQ(uart.device, tree.Dev("ttyS1"));
  EXPECT_EQ(uart.driver, "serial");
  EXPECT_TRUE(uart.usb_vendor_id.empty());
  EXPECT_EQ(uart.state, serial::PortState::kFree);

  const serial::PortDetails& usb = inventory.ports[1];
  // A port's number is not its place in the list: ttyS1 comes first with number 2, and ttyUSB0
  // second with 65.
  EXPECT_EQ(usb.number, 65);
  EXPECT_EQ(usb.driver, "ftdi_sio");
  EXPECT_EQ(usb.usb_vendor_id, "0403");
  EXPECT_EQ(usb.usb_product_id, "6001");
  EXPECT_EQ(usb.manufacturer, "FTDI");
  EXPECT_EQ(usb.product, "FT232R USB UART");
  EXPECT_EQ(usb.serial_number, "A50285BI");
  ASSERT_EQ(usb.by_id.size(), 1u);
  EXPECT_EQ(fs::path(usb.by_id[0]).filename(), "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
}

TEST(CliPortInventoryTest, StatesFromAnOpen) {
  FakeTree tree;
  const std::string held = tree.Dev("held");
  std::ofstream(held) << "";
  const int fd = ::open(held.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file description, so it conflicts with a separate open of the
  // same file even within this process. Closing fd below releases it, and the same path must then
  // be free.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as the serial link holds its port
  EXPECT_EQ(serial::CheckPortState(held), serial::PortState::kInUse);
  ::close(fd);
  EXPECT_EQ(serial::CheckPortState(held), serial::PortState::kFree);
  EXPECT_EQ(serial::CheckPortState(tree.Dev("gone")), serial::PortState::kMissing);
  // Root passes permission bits, so the mode 0 check would not hold for it.
  if (::geteuid() != 0) {
    ::chmod(held.c_str(), 0);
    EXPECT_EQ(serial::CheckPortState(held), serial::PortState::kNoPermission);
  }
}

TEST_F(CliTest, ProbeAsksAllPortsAtOnceAndSaysWhyOthersDidNot) {
  PtyPair silent1, silent2, busy;
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. The
  // descriptor stays open until the run has ended, since closing it would drop the lock that makes
  // the port busy.
  const int held = ::open(busy.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  RunOptions env = Env();
  // The list is separated by colons, and its order gives the indexes checked below: 0 and 2
  // silent, 1 busy, 3 the simulated controller.
  env.env["ORVANE_SERIAL_PORTS"] = silent1.slave_path() + ":" + busy.slave_path() + ":" + silent2.slave_path() + ":" + pty_;
  const Result run = RunOrvane({"ports", "--probe", "--json"}, env);
  ::close(held);
  // One answering port is enough for status 0, although the other three gave none.
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonArray ports = run.Json()["ports"].toArray();
  ASSERT_EQ(ports.size(), 4);
  const auto outcome = [&](int i) { return ports[i].toObject()["probe"].toObject()["outcome"].toString().toStdString(); };
  EXPECT_EQ(outcome(0), "silent");
  EXPECT_EQ(outcome(1), "busy");
  EXPECT_EQ(ports[1].toObject()["state"].toString(), "in use");
  EXPECT_EQ(outcome(2), "silent");
  EXPECT_EQ(outcome(3), "answered");
  EXPECT_EQ(ports[3].toObject()["probe"].toObject()["firmware"].toString(), "2.1.20.24");
  // The probe costs the controller exactly one full read.
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kReadAll), 1);

  // Without the controller among them: exit 1.
  env.env["ORVANE_SERIAL_PORTS"] = silent1.slave_path();
  const Result none = RunOrvane({"ports", "--probe"}, env);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("silent"), std::string::npos) << none.out;
}

}  // namespace
}  // namespace clitest
