// The kernel console by device identity, on a fake sysfs tree whose console is a
// pseudo-terminal, reached under other names through symlinks.
#include "serial/kernel_console.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "serial/port_discovery.h"
#include "serial/pty_pair.h"

namespace {

namespace fs = std::filesystem;

class ConsoleTree : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(console_.Ok() && system_console_.Ok() && adapter_.Ok());
    char pattern[] = "/tmp/orvane-console-XXXXXX";
    root_ = mkdtemp(pattern);
    // The active console "ttyFAKE" is the first pty: sysfs gives its number, /dev has no
    // node of that name.
    fs::create_directories(root_ / "sys/class/tty/console");
    fs::create_directories(root_ / "sys/class/tty/ttyFAKE");
    std::ofstream(root_ / "sys/class/tty/console/active") << "tty0 ttyFAKE\n";
    struct stat info {};
    ASSERT_EQ(::stat(console_.slave_path().c_str(), &info), 0);
    std::ofstream(root_ / "sys/class/tty/ttyFAKE/dev") << major(info.st_rdev) << ":" << minor(info.st_rdev) << "\n";
    // <dev>/console leads to the second pty.
    fs::create_directories(root_ / "dev/serial/by-id");
    fs::create_symlink(system_console_.slave_path(), root_ / "dev/console");
    // Other names for the console: a symlink, and a by-id name that leads through it.
    fs::create_symlink(console_.slave_path(), root_ / "dev/alias");
    fs::create_symlink("../../alias", root_ / "dev/serial/by-id/usb-Maker_Console-if00");
    std::ofstream(root_ / "dev/plain-file") << "";
  }
  void TearDown() override {
    unsetenv(kVariable);
    fs::remove_all(root_);
  }
  std::string Sys() const { return (root_ / "sys").string(); }
  std::string Dev(const std::string& name = {}) const { return (root_ / "dev" / name).string(); }

  static constexpr const char* kVariable = "ORVANE_TEST_CONSOLE_PORTS";
  PtyPair console_, system_console_, adapter_;
  fs::path root_;
};

TEST_F(ConsoleTree, EveryNameOfTheConsoleDeviceIsTheConsole) {
  const serial::KernelConsole rule(Sys(), (root_ / "dev").string());
  struct Case {
    std::string device;
    bool console;
  };
  const Case cases[] = {
      {console_.slave_path(), true},                      // named in console/active
      {Dev("alias"), true},                               // a symlink to it
      {Dev("serial/by-id/usb-Maker_Console-if00"), true},  // a by-id name, through the symlink
      {system_console_.slave_path(), true},               // what <dev>/console leads to
      {Dev("console"), true},
      {adapter_.slave_path(), false},
      {Dev("plain-file"), false},
      {Dev("missing"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(rule.Contains(c.device), c.console) << c.device;
}

TEST_F(ConsoleTree, NamedPortsLeaveTheConsoleOutAndSayWhichWasAskedFor) {
  const std::string list = Dev("serial/by-id/usb-Maker_Console-if00") + ":" + adapter_.slave_path() + ":" +
                           system_console_.slave_path();
  setenv(kVariable, list.c_str(), 1);
  serial::PortDiscoveryOptions options;
  options.sysfs_root = Sys();
  options.dev_root = (root_ / "dev").string();
  options.override_variable = kVariable;
  options.probe_uart_type = [](const std::string& path) -> std::optional<int> {
    ADD_FAILURE() << "asked " << path << " for its UART type";
    return std::nullopt;
  };
  serial::CPortList ports(options);
  ASSERT_EQ(ports.RefreshPortList(), 1);
  EXPECT_EQ(ports.Entries().front().path, adapter_.slave_path());
  EXPECT_EQ(serial::RequestedConsoleDevices(options),
            (std::vector<std::string>{Dev("serial/by-id/usb-Maker_Console-if00"), system_console_.slave_path()}));

  unsetenv(kVariable);
  EXPECT_TRUE(serial::RequestedConsoleDevices(options).empty());
}

}  // namespace
