#include "session/controller_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "protocol/frame.h"
#include "proxy/COrvaneProc.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using testing_support::WaitUntil;

namespace {

using Kind = session::Event::Kind;

// One controller on its own pseudo-terminal, driven by its own session.
struct Room {
  sim::Simulator controller;
  COrvaneProc proxy;
  session::ControllerSession session{proxy};
  std::vector<session::Event> events;

  Room() {
    session.Subscribe([this](const session::Event& event) { events.push_back(event); });
  }
  int Count(Kind kind, int value) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const session::Event& e) {
      return e.kind == kind && e.value == value;
    }));
  }
};

// No state is shared: two sessions in one process each hear only their own controller,
// and losing one port ends only that connection.
TEST(ControllerSession, TwoSessionsInOneProcessKeepApart) {
  Room a;
  Room b;
  ASSERT_TRUE(a.proxy.OpenSerialDevice(a.controller.StartPty(), 7));
  ASSERT_TRUE(b.proxy.OpenSerialDevice(b.controller.StartPty(), 8));
  EXPECT_EQ(a.session.CurrentState(), session::State::kConnecting);

  ASSERT_EQ(protocol::SendReadAll(&a.proxy), 1);
  ASSERT_TRUE(WaitUntil([&] { return a.Count(Kind::kReply, protocol::kCodeImage) == 1; }, 3s));
  a.session.Connected();
  EXPECT_EQ(a.session.CurrentState(), session::State::kConnected);
  EXPECT_EQ(b.Count(Kind::kReply, protocol::kCodeImage), 0);

  ASSERT_EQ(protocol::SendReadAll(&b.proxy), 1);
  ASSERT_TRUE(WaitUntil([&] { return b.Count(Kind::kReply, protocol::kCodeImage) == 1; }, 3s));
  EXPECT_EQ(a.Count(Kind::kReply, protocol::kCodeImage), 1);

  // b is not connected yet: its lost port is told, but ends nothing.
  b.controller.Stop();
  ASSERT_TRUE(WaitUntil([&] { return b.Count(Kind::kPortLost, 8) == 1; }, 3s));
  EXPECT_FALSE(b.events.back().ends_connection);
  a.controller.Stop();
  ASSERT_TRUE(WaitUntil([&] { return a.Count(Kind::kPortLost, 7) == 1; }, 3s));
  EXPECT_TRUE(a.events.back().ends_connection);
  EXPECT_EQ(b.Count(Kind::kPortLost, 7), 0);

  a.session.Drop();
  EXPECT_EQ(a.session.CurrentState(), session::State::kNoLink);
}

TEST(ControllerSession, OneLongOperationAtATime) {
  COrvaneProc proxy;
  session::ControllerSession session(proxy);
  std::vector<session::Operation> told;
  session.SubscribeOperations([&](session::Operation changed) { told.push_back(changed); });

  session.Begin(session::Operation::kRestore);
  EXPECT_FALSE(session.Idle());
  // Another operation's end leaves the running one alone and tells nobody.
  EXPECT_FALSE(session.End(session::Operation::kUpload));
  EXPECT_EQ(session.Running(), session::Operation::kRestore);
  EXPECT_TRUE(session.End(session::Operation::kRestore));
  EXPECT_TRUE(session.Idle());
  EXPECT_EQ(told, (std::vector<session::Operation>{session::Operation::kRestore, session::Operation::kRestore}));
}

}  // namespace
