#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "link/link_fixture.h"
#include "serial/COrvaneComm.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using testing_support::LinkOwner;
using testing_support::WaitUntil;

namespace {

// A pseudo-terminal whose far end nobody answers.
struct SilentPty {
  SilentPty() {
    char name[128];
    int slave = -1;
    openpty(&master, &slave, name, nullptr, nullptr);
    close(slave);
    path = name;
  }
  ~SilentPty() { close(master); }
  int master = -1;
  std::string path;
};

void LimitSearchTo(const std::string& ports) { setenv("ORVANE_SERIAL_PORTS", ports.c_str(), 1); }

std::vector<std::uint8_t> ImageOf(COrvaneProc& proxy) {
  return {proxy.Image(), proxy.Image() + protocol::kImageSize};
}

}  // namespace

TEST(SerialLink, SearchFindsControllerOnThirdPortAndReadsItsImage) {
  SilentPty first, second;
  sim::Simulator controller;
  LimitSearchTo(first.path + ":" + second.path + ":" + controller.StartPty());
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  proxy.UseSerial();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(proxy.SerialLink()->SearchPort(true), 1);
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 10s));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 1800ms);  // two read-all time-outs before the third port
  EXPECT_EQ(ImageOf(proxy), controller.Memory());
  EXPECT_FALSE(proxy.SerialLink()->IsSearching());
  EXPECT_EQ(proxy.Info()[28], controller.Info()[28]);
}

TEST(SerialLink, BlockWriteLandsInControllerMemory) {
  sim::Simulator controller;
  LimitSearchTo(controller.StartPty());
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  proxy.UseSerial();
  proxy.SerialLink()->SearchPort(true);
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s));

  proxy.Image()[protocol::kBlockPadOptions] ^= 0x01;
  ASSERT_EQ(protocol::SendImageRange(&proxy, proxy.Memory(), 0, protocol::kBlockPadOptions, 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return owner.Count(protocol::kCodeBlockWrite) == 1; }));
  EXPECT_EQ(controller.Memory()[0], proxy.Image()[0]);
}
