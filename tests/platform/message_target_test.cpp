/*
 * Tests message delivery to the thread that owns a target. Posts are queued and handled when the
 * owner runs its event loop, which WaitUntil does here; a send from another thread blocks until
 * the handler has run there, while a send from the owner calls the handler directly. The other
 * tests cover the ways a blocked send ends without delivery, and timers, which reach the same
 * handler as kTimerMessage with the timer's id in WParam.
 */
#include "platform/message_target.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/qt_wait.h"

using namespace std::chrono_literals;
using platform::LParam;
using platform::LResult;
using platform::MessageId;
using platform::MessageTarget;
using platform::WParam;
using testing_support::WaitUntil;

TEST(RegisterWindowMessage, OneValuePerNameAcrossThreads) {
  const MessageId a = platform::RegisterWindowMessage("TEST_REGISTER_A");
  MessageId from_thread = 0;
  std::thread([&] { from_thread = platform::RegisterWindowMessage("TEST_REGISTER_A"); }).join();
  EXPECT_EQ(a, from_thread);
  EXPECT_NE(a, platform::RegisterWindowMessage("TEST_REGISTER_B"));
  // Registered values start at 0xC000, which keeps them clear of the small fixed message numbers.
  EXPECT_GE(a, 0xC000u);
}

TEST(MessageTarget, PostsArriveInOrderOnTheOwnerThread) {
  std::vector<WParam> seen;
  std::vector<std::thread::id> threads;
  MessageTarget target([&](MessageId, WParam w, LParam) -> LResult {
    seen.push_back(w);
    threads.push_back(std::this_thread::get_id());
    return 0;
  });
  auto handle = target.Handle();
  std::thread poster([&] {
    for (WParam i = 0; i < 500; ++i) ASSERT_TRUE(handle.Post(1, i, 0));
  });
  // All 500 posts are queued before the owner runs its loop. The handler therefore runs on this
  // thread during the wait below, and the vectors need no lock.
  poster.join();
  ASSERT_TRUE(WaitUntil([&] { return seen.size() == 500; }));
  for (WParam i = 0; i < 500; ++i) EXPECT_EQ(seen[i], i);
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(MessageTarget, PostFromOwnThreadIsQueuedNotDirect) {
  int calls = 0;
  MessageTarget target([&](MessageId, WParam, LParam) -> LResult { return ++calls; });
  target.Handle().Post(1, 0, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(WaitUntil([&] { return calls == 1; }));
}

TEST(MessageTarget, CrossThreadSendRunsOnTargetThreadWhileSenderWaits) {
  const auto owner = std::this_thread::get_id();
  std::atomic<bool> handler_running{false};
  std::thread::id ran_on;
  MessageTarget target([&](MessageId m, WParam w, LParam l) -> LResult {
    ran_on = std::this_thread::get_id();
    handler_running = true;
    return static_cast<LResult>(m + w + static_cast<WParam>(l));
  });
  std::atomic<bool> sender_done{false};
  LResult result = 0;
  bool delivered = false;
  std::thread sender([&] {
    delivered = target.Handle().Send(100, 20, 3, &result);
    sender_done = true;
  });
  // The wait must come before the join: joining first would stop the owner's loop while the sender
  // waits for that loop to run the handler.
  ASSERT_TRUE(WaitUntil([&] { return sender_done.load(); }));
  sender.join();
  EXPECT_TRUE(delivered);
  // The handler returns the sum of its arguments, 100 + 20 + 3, so this shows that all three
  // arrived and the result travelled back.
  EXPECT_EQ(result, 123);
  EXPECT_EQ(ran_on, owner);
}

TEST(MessageTarget, SendOnOwnThreadIsADirectCall) {
  int calls = 0;
  MessageTarget target([&](MessageId, WParam, LParam) -> LResult { return ++calls; });
  LResult result = 0;
  EXPECT_TRUE(target.Handle().Send(1, 0, 0, &result));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(result, 1);
}

TEST(MessageTarget, DestroyingTargetReleasesABlockedSender) {
  // Repeated so that most rounds destroy the target while the send is already queued.
  for (int round = 0; round < 20; ++round) {
    auto target = std::make_unique<MessageTarget>([](MessageId, WParam, LParam) -> LResult { return 0; });
    auto handle = target->Handle();
    std::atomic<bool> started{false};
    std::atomic<int> outcome{-1};
    // The owner thread never runs its loop here, so the send can only end by the close.
    std::thread sender([&] {
      // Set before the call, so the target may be destroyed just before the send or during it;
      // both must report no delivery.
      started = true;
      outcome = handle.Send(1, 0, 0) ? 1 : 0;
    });
    while (!started) std::this_thread::yield();
    target.reset();
    sender.join();
    EXPECT_EQ(outcome.load(), 0);
    // The handle outlives its target: it then reads as null and refuses posts.
    EXPECT_TRUE(handle.IsNull());
    EXPECT_FALSE(handle.Post(1, 0, 0));
  }
}

TEST(MessageTarget, AbandonFlagReleasesSenderWhileOwnerWaitsForIt) {
  // The closing pattern of a port: the owner thread joins a reader that is blocked in a
  // send to the owner; setting the flag and waking senders must let the join finish.
  MessageTarget target([](MessageId, WParam, LParam) -> LResult { return 0; });
  auto handle = target.Handle();
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  std::atomic<bool> delivered{true};
  std::thread reader([&] {
    started = true;
    delivered = handle.Send(1, 0, 0, nullptr, &stop);
  });
  while (!started) std::this_thread::yield();
  // The flag is set before the wake-up. In the other order a woken sender could find it still
  // false and go back to waiting.
  stop = true;
  handle.WakeSenders();
  reader.join();  // would hang without the abandon flag: this thread runs no loop now
  EXPECT_FALSE(delivered.load());
}

TEST(MessageTarget, TimerKilledBeforeItFiresNeverFires) {
  int fired = 0;
  MessageTarget target([&](MessageId m, WParam, LParam) -> LResult {
    if (m == platform::kTimerMessage) ++fired;
    return 0;
  });
  target.SetTimer(7, 20ms);
  target.KillTimer(7);
  EXPECT_FALSE(target.HasTimer(7));
  // A second timer that does fire bounds the wait: the killed one would have fired first.
  target.SetTimer(8, 60ms);
  ASSERT_TRUE(WaitUntil([&] { return fired >= 1; }));
  EXPECT_EQ(fired, 1);
}

TEST(MessageTarget, TimersArriveByIdAndRestartWithNewPeriod) {
  std::vector<WParam> ids;
  MessageTarget target([&](MessageId m, WParam w, LParam) -> LResult {
    if (m == platform::kTimerMessage) ids.push_back(w);
    return 0;
  });
  target.SetTimer(1136, 10s);
  target.SetTimer(1136, 5ms);  // restart with a short period
  // The first period of 10 s is longer than this 2 s limit, so two ticks in time prove that the
  // second call replaced it, and that a timer repeats until it is killed.
  ASSERT_TRUE(WaitUntil([&] { return ids.size() >= 2; }, 2s));
  EXPECT_EQ(ids[0], 1136u);
  target.KillTimer(1136);
}

TEST(MessageTarget, HandlerMayKillItsOwnTimer) {
  int fired = 0;
  // The handler needs the target it belongs to, which is still being constructed when the lambda
  // is written. The pointer is filled in before the first timer starts, so no tick sees it null.
  MessageTarget* self = nullptr;
  MessageTarget target([&](MessageId m, WParam w, LParam) -> LResult {
    if (m == platform::kTimerMessage) {
      ++fired;
      self->KillTimer(static_cast<unsigned>(w));
      self->SetTimer(99, std::chrono::milliseconds(1));  // fires once, then killed
    }
    return 0;
  });
  self = &target;
  target.SetTimer(1, 1ms);
  // The first tick comes from timer 1, which the handler kills; the second can only come from
  // timer 99, armed inside the handler.
  ASSERT_TRUE(WaitUntil([&] { return fired >= 2; }));
}
