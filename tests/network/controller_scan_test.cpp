// The scan's own socket against simulated controllers on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "network/controller_scan.h"
#include "sim/simulator.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kAddress = (127u << 24) | (80u << 16) | 1u;  // 127.80.0.1

// The scan ends when the last read has come, not when the read's deadline passes.
TEST(ControllerScan, EndsWhenEveryReadHasCome) {
  sim::Simulator controller;
  network::ScanOptions options;
  options.port = controller.StartUdp("127.80.0.1", 0);
  options.answer_wait = 60s;
  options.read_wait = 60s;
  auto scan = std::async(std::launch::async, [&] { return network::ScanForControllers({kAddress}, options); });
  ASSERT_EQ(scan.wait_for(20s), std::future_status::ready) << "the scan sat out its read deadline";
  const network::ScanOutcome outcome = scan.get();
  ASSERT_EQ(outcome.controllers.size(), 1u);
  EXPECT_EQ(outcome.controllers[0].state, network::ScanState::kReady);
  EXPECT_TRUE(outcome.controllers[0].memory.has_value());
}

}  // namespace
