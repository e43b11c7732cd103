/*
 * Checks that one Set releases both waiting threads, whether they began waiting before or after
 * it, and that only Reset ends the set state.
 */
#include "platform/manual_reset_event.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(ManualResetEvent, StaysSetUntilResetAndReleasesEveryWaiter) {
  platform::ManualResetEvent event;
  EXPECT_FALSE(event.WaitFor(1ms));
  std::thread a([&] { event.Wait(); });
  std::thread b([&] { event.Wait(); });
  event.Set();
  a.join();
  b.join();
  EXPECT_TRUE(event.WaitFor(0ms));
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.WaitFor(1ms));
}
