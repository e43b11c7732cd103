#include "proxy/COrvaneProc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/link_fixture.h"
#include "network/COrvaneSock.h"
#include "protocol/frame.h"
#include "protocol/orvane_messages.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using testing_support::LinkOwner;
using testing_support::WaitUntil;

namespace {

bool AllZero(const std::uint8_t* bytes, int n) { return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; }); }

TEST(Proxy, UseSerialAfterANetworkLinkDropsItAndClearsImageAndInfo) {
  sim::Simulator controller;
  const std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  ASSERT_EQ(proxy.UseNetwork("127.0.0.1:" + std::to_string(port)), 1);
  proxy.NetworkLink()->SendConnectionRequest();
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }));
  ASSERT_FALSE(AllZero(proxy.Image(), protocol::kImageSize));
  ASSERT_FALSE(AllZero(proxy.Info(), protocol::kInfoSize));

  ASSERT_EQ(proxy.UseSerial(), 1);
  EXPECT_EQ(proxy.NetworkLink(), nullptr);
  EXPECT_NE(proxy.SerialLink(), nullptr);
  EXPECT_EQ(proxy.IsConnected(), 0);
  EXPECT_TRUE(AllZero(proxy.Image(), protocol::kImageSize));
  EXPECT_TRUE(AllZero(proxy.Info(), protocol::kInfoSize));
  // The closed network link said goodbye.
  EXPECT_TRUE(controller.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kDisconnect) == 1; }, 2000ms));
}

TEST(Proxy, WithoutALinkSendsNothingAndAnnouncesToNobody) {
  COrvaneProc proxy;
  EXPECT_EQ(protocol::SendReadAll(&proxy), 0);
  EXPECT_EQ(protocol::SendFactoryReset(&proxy), 0);
  EXPECT_EQ(protocol::SendImageRange(&proxy, proxy.Memory(), 0, protocol::kBlockPadOptions, 1), 0);

  // A link whose owner window is not set (or gone) posts nowhere; nothing breaks.
  proxy.UseSerial();
  proxy.Announce(protocol::kCodeImage);
  {
    LinkOwner owner(proxy);  // an owner set after the link was made is not the link's
    proxy.Announce(protocol::kCodeImage);
    WaitUntil([] { return false; }, 50ms);
    EXPECT_TRUE(owner.replies.empty());
  }
  proxy.UseSerial();  // made while no owner window exists any more
  proxy.Announce(protocol::kCodeImage);
  WaitUntil([] { return false; }, 50ms);
}

}  // namespace
