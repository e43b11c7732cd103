#include <gtest/gtest.h>

#include <string>

#include "link/link_fixture.h"
#include "network/COrvaneSock.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using testing_support::LinkOwner;
using testing_support::WaitUntil;

namespace {
std::vector<std::uint8_t> ImageOf(COrvaneProc& proxy) {
  return {proxy.Image(), proxy.Image() + protocol::kImageSize};
}
}  // namespace

TEST(NetworkLink, WholeSessionReadsImageAndWritesABlock) {
  sim::Simulator controller;
  const auto port = controller.StartUdp("127.0.0.1", 0);
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  ASSERT_EQ(proxy.UseNetwork("127.0.0.1:" + std::to_string(port)), 1);
  proxy.NetworkLink()->SendConnectionRequest();
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s));
  EXPECT_EQ(proxy.NetworkLink()->ConnectionNumber(), 3);
  EXPECT_EQ(ImageOf(proxy), controller.Memory());

  proxy.Image()[protocol::kBlockPadOptions] ^= 0x01;
  ASSERT_EQ(protocol::SendImageRange(&proxy, proxy.Memory(), 0, protocol::kBlockPadOptions, 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return owner.Count(protocol::kCodeBlockWrite) == 1; }));
  EXPECT_EQ(controller.Memory()[0], proxy.Image()[0]);
}
