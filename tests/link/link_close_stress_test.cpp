// Closing a link while a request is in flight, at random moments, many times over: a
// close that deadlocks hangs the whole window, so each one is watched and a hang ends
// the program with a message instead of blocking the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "link/link_fixture.h"
#include "network/COrvaneSock.h"
#include "platform/manual_reset_event.h"
#include "protocol/frame.h"
#include "serial/COrvaneComm.h"
#include "sim/simulator.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Enough rounds to hit the narrow windows between the link's threads, within a time
// budget so that a slow (sanitizer) build still ends in about 20 s a link.
constexpr int kRounds = 4000;
constexpr auto kBudget = 15s;
// One close taking this long is taken for a deadlock.
constexpr auto kHangLimit = 5s;

// Aborts the program when a round does not finish in time: a deadlocked close would
// otherwise keep the test waiting for ever.
class HangWatch {
 public:
  explicit HangWatch(const char* what) : what_(what), thread_([this] { Watch(); }) {}
  ~HangWatch() {
    finished_.Set();
    thread_.join();
  }
  void Progress() { last_ = Clock::now().time_since_epoch().count(); }

 private:
  void Watch() {
    while (!finished_.WaitFor(100ms)) {
      const auto since = Clock::now() - Clock::time_point(Clock::duration(last_.load()));
      if (since > kHangLimit) {
        std::fprintf(stderr, "%s: a close did not return within %lld s\n", what_,
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kHangLimit).count()));
        std::abort();
      }
    }
  }

  const char* what_;
  std::atomic<Clock::rep> last_{Clock::now().time_since_epoch().count()};
  platform::ManualResetEvent finished_;
  std::thread thread_;
};

void Spin(unsigned spins) {
  std::atomic<unsigned> counter{0};
  while (counter.fetch_add(1, std::memory_order_relaxed) < spins) {
  }
}

struct StressResult {
  int rounds = 0;
  Clock::duration longest{};
};

// Opens with `open`, queues a one-byte block write, waits a random number of spins and
// tears the link down, round after round.
StressResult CloseWhileWriting(const char* what, COrvaneProc& proxy, const std::function<bool()>& open) {
  HangWatch watch(what);
  std::mt19937 random(21);
  std::uniform_int_distribution<unsigned> spins(0, 4000);
  const std::uint8_t data = 0x01;
  StressResult result;
  const auto until = Clock::now() + kBudget;
  while (result.rounds < kRounds && Clock::now() < until) {
    if (!open()) {
      ADD_FAILURE() << what << ": round " << result.rounds << " could not open the link";
      break;
    }
    if (protocol::SendBlockWrite(&proxy, protocol::kBlockPadOptions, &data, 1) != 1) {
      ADD_FAILURE() << what << ": round " << result.rounds << " could not queue the write";
      break;
    }
    Spin(spins(random));
    const auto start = Clock::now();
    proxy.Reset();
    result.longest = std::max(result.longest, Clock::now() - start);
    watch.Progress();
    ++result.rounds;
  }
  return result;
}

std::string Millis(Clock::duration d) {
  return std::to_string(std::chrono::duration<double, std::milli>(d).count()) + " ms";
}

}  // namespace

TEST(LinkCloseStress, SerialCloseWithAWriteInFlightAlwaysReturns) {
  sim::Simulator controller;
  const std::string tty = controller.StartPty();
  COrvaneProc proxy;
  testing_support::LinkOwner owner(proxy);
  const auto result = CloseWhileWriting("serial link", proxy, [&] {
    proxy.UseSerial();
    COrvaneComm* link = proxy.SerialLink();
    link->SetDevicePath(tty);
    return link->Open() == CSerialPort::kOpened;
  });
  std::printf("serial link: %d rounds, longest close %s\n", result.rounds, Millis(result.longest).c_str());
  EXPECT_GT(result.rounds, 100);
  // A bounded wait that happened to run out would show here as a close of a second or more.
  EXPECT_LT(result.longest, 500ms) << "longest close " << Millis(result.longest);
  RecordProperty("rounds", result.rounds);
}

TEST(LinkCloseStress, NetworkCloseWithAWriteInFlightAlwaysReturns) {
  sim::Simulator controller;
  const std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
  COrvaneProc proxy;
  testing_support::LinkOwner owner(proxy);
  const auto result = CloseWhileWriting("network link", proxy, [&] {
    if (proxy.UseNetwork("127.0.0.1:" + std::to_string(port)) != 1) return false;
    proxy.NetworkLink()->SendConnectionRequest();
    return true;
  });
  std::printf("network link: %d rounds, longest close %s\n", result.rounds, Millis(result.longest).c_str());
  EXPECT_GT(result.rounds, 100);
  EXPECT_LT(result.longest, 500ms) << "longest close " << Millis(result.longest);
  RecordProperty("rounds", result.rounds);
}
