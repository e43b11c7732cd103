// Speed and reliability of the serial controller link against orvane-sim on
// pseudo-terminals: connect latency, block-write round trip, throughput on a 9600 baud
// line, CPU and wake-ups of an idle link, and a run of writes under dropped replies and
// line noise.
// Each figure is printed with its ratio to its limit (at most 1 meets the limit).
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_target.h"
#include "proxy/COrvaneProc.h"
#include "protocol/frame.h"
#include "protocol/orvane_messages.h"
#include "serial/COrvaneComm.h"
#include "sim/simulator.h"
#include "support/event_wait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// The main form's part: routes the link's messages to the proxy, counts what is announced
// and takes the first image reply as the connection.
class Owner {
 public:
  explicit Owner(COrvaneProc& proxy)
      : proxy_(proxy), target_([this](platform::MessageId m, platform::WParam w, platform::LParam l) {
          return Handle(m, w, l);
        }) {
    proxy_.SetOwnerWindow(target_.Handle());
  }
  ~Owner() { proxy_.Reset(); }

  int write_acks = 0;
  int write_timeouts = 0;
  int other_timeouts = 0;

 private:
  platform::LResult Handle(platform::MessageId m, platform::WParam w, platform::LParam) {
    if (m == protocol::OrvaneRxDataMessage()) {
      if (w == protocol::kCodeBlockWrite) ++write_acks;
      if (w == protocol::kCodeImage && !proxy_.IsConnected()) {
        proxy_.SetConnected(1);
        proxy_.SerialLink()->StopSearch();
      }
    } else if (m == protocol::OrvaneRxTimeoutMessage()) {
      (w == protocol::kCodeBlockWrite ? write_timeouts : other_timeouts) += 1;
    }
    return 0;
  }

  COrvaneProc& proxy_;
  platform::MessageTarget target_;
};

bool Connect(COrvaneProc& proxy, const std::string& device) {
  setenv("ORVANE_SERIAL_PORTS", device.c_str(), 1);
  proxy.UseSerial();
  proxy.SerialLink()->SearchPort(true);
  return bench::WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s);
}

int WriteImageByte(COrvaneProc& proxy, int offset, std::uint8_t value) {
  proxy.Image()[offset] = value;
  return protocol::SendImageRange(&proxy, proxy.Memory(), offset, protocol::BlockOfOffset(offset)->first_offset, 1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(const char* what, double value, const char* unit, double limit, const char* relation) {
  std::printf("%-58s %9.3f %-3s (limit %s %g %s, ratio %.3f)\n", what, value, unit, relation, limit, unit,
              value / limit);
  std::fflush(stdout);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times the threads of this process went to sleep and were woken again, all threads
// summed (the simulator's included: it runs in this process).
long WakeUps() {
  long total = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) {
    std::ifstream status(it->path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
  }
  return total;
}

constexpr int kProjectorBlock = protocol::kBlockProjector;
constexpr int kProjectorBlockSize = 206;

void ConnectLatency() {
  std::vector<double> samples;
  for (int run = 0; run < 20; ++run) {
    sim::Simulator controller;
    const std::string device = controller.StartPty();
    COrvaneProc proxy;
    Owner owner(proxy);
    setenv("ORVANE_SERIAL_PORTS", device.c_str(), 1);
    proxy.UseSerial();
    const auto started = Clock::now();
    proxy.SerialLink()->SearchPort(true);
    if (!bench::WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s)) {
      std::printf("connect latency: no connection in run %d\n", run);
      return;
    }
    samples.push_back(Ms(Clock::now() - started).count());
  }
  Report("connect latency, first port, median of 20", Median(samples), "ms", 50, "<=");
}

void BlockWriteRoundTrip() {
  sim::Simulator controller;
  COrvaneProc proxy;
  Owner owner(proxy);
  if (!Connect(proxy, controller.StartPty())) return void(std::printf("round trip: no connection\n"));
  std::vector<double> samples;
  for (int i = 0; i < 50; ++i) {
    const int acks = owner.write_acks;
    const auto started = Clock::now();
    WriteImageByte(proxy, kProjectorBlock + i, static_cast<std::uint8_t>(i));
    if (!bench::WaitUntil([&] { return owner.write_acks > acks; }, 2s)) return void(std::printf("round trip: no reply\n"));
    samples.push_back(Ms(Clock::now() - started).count());
  }
  Report("block-write round trip, median of 50", Median(samples), "ms", 2, "<=");
}

void ThrottledThroughput(sim::WriteReplyAddress form, const char* form_name) {
  sim::Simulator controller;
  sim::Faults faults = controller.GetFaults();
  faults.write_reply_address = form;
  controller.SetFaults(faults);
  COrvaneProc proxy;
  Owner owner(proxy);
  if (!Connect(proxy, controller.StartPty())) return void(std::printf("throughput: no connection\n"));
  controller.SetBaudRate(9600);
  constexpr int kWrites = 100;
  const std::size_t request_bytes = protocol::BuildBlockWrite(0x100, proxy.Image(), 1)->frame.size();
  constexpr std::size_t kReplyBytes = 11;
  const auto started = Clock::now();
  for (int i = 0; i < kWrites; ++i) WriteImageByte(proxy, kProjectorBlock + i, static_cast<std::uint8_t>(0x80 + i));
  if (!bench::WaitUntil([&] { return owner.write_acks + owner.write_timeouts == kWrites; }, 60s))
    return void(std::printf("throughput: only %d of %d writes answered\n", owner.write_acks, kWrites));
  const double took = std::chrono::duration<double>(Clock::now() - started).count();
  const double line = kWrites * static_cast<double>(request_bytes + kReplyBytes) * 10 / 9600;
  std::printf("100 one-byte writes at 9600 baud, reply %s: %.3f s, line time %.3f s, %d acknowledged, %d timed out\n",
              form_name, took, line, owner.write_acks, owner.write_timeouts);
  const std::string what = std::string("100 one-byte writes at 9600 baud, ") + form_name + ", over line time";
  Report(what.c_str(), took / line, "x", 1.10, "<=");
}

void IdleCpu() {
  sim::Simulator controller;
  COrvaneProc proxy;
  Owner owner(proxy);
  if (!Connect(proxy, controller.StartPty())) return void(std::printf("idle CPU: no connection\n"));
  // Settled first: the connection's own traffic is over.
  bench::WaitUntil([] { return false; }, 300ms);
  const double cpu_before = CpuSeconds();
  const long wake_ups_before = WakeUps();
  const auto started = Clock::now();
  // Only the owner's loop and its 10 s timer: no look at a condition every millisecond.
  QEventLoop loop;
  QTimer::singleShot(10s, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  const double share = 100 * (CpuSeconds() - cpu_before) / wall;
  const double wake_ups = static_cast<double>(WakeUps() - wake_ups_before) / wall;
  Report("idle connected link, CPU of one core over 10 s (with sim)", share, "%", 0.2, "<");
  Report("idle connected link, wake-ups per second (with sim)", wake_ups, "/s", 5, "<=");
}

// 1000 writes, one after another, against dropped replies and line noise. Each write must
// end in exactly one of: its acknowledgement (and then the controller holds the byte), or
// a time-out message. Anything else is a silent loss.
void Reliability() {
  sim::Simulator controller;
  COrvaneProc proxy;
  Owner owner(proxy);
  if (!Connect(proxy, controller.StartPty())) return void(std::printf("reliability: no connection\n"));
  controller.SetSeed(4);
  controller.SetDropProbability(0.02);
  controller.SetNoise(0.01, 4);

  constexpr int kWrites = 1000;
  int acknowledged = 0, timed_out = 0, unanswered = 0, acknowledged_not_stored = 0, stalls = 0;
  const auto started = Clock::now();
  for (int i = 0; i < kWrites; ++i) {
    const int offset = kProjectorBlock + i % kProjectorBlockSize;
    const auto value = static_cast<std::uint8_t>(proxy.Image()[offset] + 1);
    const int acks = owner.write_acks, timeouts = owner.write_timeouts;
    if (WriteImageByte(proxy, offset, value) != 1) {
      ++unanswered;
      continue;
    }
    // The write waits 220 ms for its reply; far longer than that means the link stalled.
    if (!bench::WaitUntil([&] { return owner.write_acks > acks || owner.write_timeouts > timeouts; }, 3s)) {
      ++stalls;
      ++unanswered;
      continue;
    }
    if (owner.write_acks > acks) {
      ++acknowledged;
      if (controller.Memory()[static_cast<std::size_t>(offset)] != value) ++acknowledged_not_stored;
    } else {
      ++timed_out;
    }
  }
  // Late or doubled reports would show up here.
  bench::WaitUntil([] { return false; }, 500ms);
  const double took = std::chrono::duration<double>(Clock::now() - started).count();
  const auto stats = controller.GetStats();
  const int extra_reports = owner.write_acks + owner.write_timeouts - acknowledged - timed_out;
  const int silent_losses = unanswered + acknowledged_not_stored + std::max(extra_reports, 0);
  std::printf("reliability: %d block writes in %.1f s, sim dropping 2%% of replies, noise at 1%%\n", kWrites, took);
  std::printf("  writes the sim received: %d, replies it sent: %d\n", stats.Count(sim::Request::kBlockWrite),
              stats.replies);
  std::printf("  acknowledged: %d (stored: %d, not stored: %d)\n", acknowledged, acknowledged - acknowledged_not_stored,
              acknowledged_not_stored);
  std::printf("  time-out messages: %d (other codes: %d)\n", timed_out, owner.other_timeouts);
  std::printf("  neither acknowledged nor timed out: %d, stalls: %d, extra reports: %d\n", unanswered, stalls,
              extra_reports);
  std::printf("  silent losses: %d\n", silent_losses);
  std::fflush(stdout);
}

// Close while a block write waits for its reply, at moments spread over its first
// milliseconds: the window closes the port this way when the user disconnects.
void CloseWithWriteInFlight() {
  sim::Simulator controller;
  const std::string tty = controller.StartPty();
  COrvaneProc proxy;
  Owner owner(proxy);
  std::vector<double> samples;
  const std::uint8_t data = 0x01;
  for (int run = 0; run < 200; ++run) {
    proxy.UseSerial();
    proxy.SerialLink()->SetDevicePath(tty);
    if (proxy.SerialLink()->Open() != CSerialPort::kOpened) return void(std::printf("close: cannot open\n"));
    protocol::SendBlockWrite(&proxy, protocol::kBlockPadOptions, &data, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(run % 20 * 100));
    const auto start = Clock::now();
    proxy.Reset();
    samples.push_back(Ms(Clock::now() - start).count());
  }
  Report("Close with a write in flight, median of 200", Median(samples), "ms", 50, "<=");
  Report("Close with a write in flight, largest of 200", *std::max_element(samples.begin(), samples.end()), "ms",
         50, "<=");
}

}  // namespace

int main(int argc, char** argv) {
  // Only pseudo-terminals: a search must never reach a real port of this machine.
  setenv("ORVANE_SERIAL_PORTS", "", 1);
  QCoreApplication app(argc, argv);
  ConnectLatency();
  BlockWriteRoundTrip();
  ThrottledThroughput(sim::WriteReplyAddress::kEcho, "address echoed");
  ThrottledThroughput(sim::WriteReplyAddress::kZero, "address zero");
  ThrottledThroughput(sim::WriteReplyAddress::kFixed, "address fixed");
  IdleCpu();
  Reliability();
  CloseWithWriteInFlight();
  return 0;
}
