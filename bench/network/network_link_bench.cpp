// Network link figures over loopback against orvane-sim in a child process, so that the
// CPU figure holds the link alone:
//   - CONNECTION reply to image stored (median, limit 20 ms)
//   - block-write round trip (median, limit 15 ms)
//   - CPU of a connected idle link over 10 s (limit 0.2% of one core)
//   - wake-ups per second of the idle link and the simulator together (limit 5)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "network/COrvaneSock.h"
#include "platform/message_target.h"
#include "proxy/COrvaneProc.h"
#include "protocol/frame.h"
#include "protocol/orvane_messages.h"
#include "sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kConnectRounds = 30;
constexpr int kCloseRounds = 200;
constexpr int kWriteRounds = 100;
constexpr auto kBetweenWrites = std::chrono::milliseconds(20);
constexpr auto kIdleSpell = std::chrono::seconds(10);

// The read-all request is queued the moment the link takes a changed CONNECTION message.
class TimedProc : public COrvaneProc {
 public:
  int QueueReadAllRequest() override {
    accepted_at = Clock::now().time_since_epoch().count();
    return COrvaneProc::QueueReadAllRequest();
  }
  std::atomic<Clock::rep> accepted_at{0};
};

struct SimChild {
  pid_t pid = -1;
  int keep_alive = -1;  // the child leaves when this pipe closes
  std::uint16_t port = 0;
};

// Forked before any thread exists; the child serves until the parent goes away.
SimChild StartSimChild() {
  int port_pipe[2], life_pipe[2];
  if (pipe(port_pipe) != 0 || pipe(life_pipe) != 0) std::exit(1);
  SimChild child;
  child.pid = fork();
  if (child.pid < 0) std::exit(1);
  if (child.pid == 0) {
    close(port_pipe[0]);
    close(life_pipe[1]);
    sim::Simulator controller;
    const std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
    if (write(port_pipe[1], &port, sizeof port) != sizeof port) _exit(1);
    char byte;
    while (read(life_pipe[0], &byte, 1) > 0) {
    }
    controller.Stop();
    _exit(0);
  }
  close(port_pipe[1]);
  close(life_pipe[0]);
  if (read(port_pipe[0], &child.port, sizeof child.port) != sizeof child.port) std::exit(1);
  close(port_pipe[0]);
  child.keep_alive = life_pipe[1];
  return child;
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  while (!done()) {
    if (Clock::now() >= until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintLatency(const char* what, const std::vector<double>& ms, double limit_ms) {
  const double median = Median(ms);
  std::printf("%s: median %.2f ms, min %.2f ms, max %.2f ms over %zu (limit %.0f ms, ratio %.2f)\n", what,
              median, *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
              ms.size(), limit_ms, median / limit_ms);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Times the threads of a process went to sleep and were woken again, all threads summed.
long WakeUps(const std::string& process) {
  long total = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/" + process + "/task", error), end; !error && it != end;
       it.increment(error)) {
    std::ifstream status(it->path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const SimChild child = StartSimChild();
  QCoreApplication app(argc, argv);
  const std::string address = "127.0.0.1:" + std::to_string(child.port);

  TimedProc proxy;
  std::vector<Clock::time_point> announced(64);
  platform::MessageTarget owner([&](platform::MessageId m, platform::WParam w, platform::LParam) {
    if (m == protocol::OrvaneRxDataMessage() && w < announced.size()) announced[w] = Clock::now();
    return platform::LResult{0};
  });
  proxy.SetOwnerWindow(owner.Handle());
  const auto announced_after = [&](int code, Clock::time_point t) { return announced[code] > t; };

  std::vector<double> connect_ms;
  for (int round = 0; round < kConnectRounds; ++round) {
    const auto start = Clock::now();
    if (proxy.UseNetwork(address) != 1) return 1;
    proxy.NetworkLink()->SendConnectionRequest();
    if (!RunUntil([&] { return announced_after(protocol::kCodeImage, start); }, std::chrono::seconds(5))) {
      std::fprintf(stderr, "no image after the connection request\n");
      return 1;
    }
    const Clock::time_point accepted{Clock::duration(proxy.accepted_at.load())};
    connect_ms.push_back(Ms(announced[protocol::kCodeImage] - accepted).count());
  }
  PrintLatency("CONNECTION reply to image stored", connect_ms, 20);

  // Each write starts from an idle link, as a user's edit does: the pause the transmit
  // thread keeps after every message is queueing, not round trip.
  std::vector<double> write_ms;
  for (int round = 0; round < kWriteRounds; ++round) {
    RunUntil([] { return false; }, kBetweenWrites);
    proxy.Image()[protocol::kBlockPadOptions] ^= 0x01;
    const auto start = Clock::now();
    protocol::SendImageRange(&proxy, proxy.Memory(), 0, protocol::kBlockPadOptions, 1);
    if (!RunUntil([&] { return announced_after(protocol::kCodeBlockWrite, start); }, std::chrono::seconds(5))) {
      std::fprintf(stderr, "no block-write reply\n");
      return 1;
    }
    write_ms.push_back(Ms(announced[protocol::kCodeBlockWrite] - start).count());
  }
  PrintLatency("block-write round trip", write_ms, 15);

  // Idle: only keep-alives and status requests go out. The window thread sleeps in its
  // event loop, as the program's does.
  RunUntil([] { return false; }, std::chrono::milliseconds(300));  // the writes' traffic is over
  const std::string sim_process = std::to_string(child.pid);
  const long wake_ups_before = WakeUps("self") + WakeUps(sim_process);
  const double cpu_before = CpuSeconds();
  const auto idle_start = Clock::now();
  QEventLoop idle;
  QTimer::singleShot(kIdleSpell, Qt::PreciseTimer, &idle, &QEventLoop::quit);
  idle.exec();
  const double wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
  const double percent = 100.0 * (CpuSeconds() - cpu_before) / wall;
  const double wake_ups = static_cast<double>(WakeUps("self") + WakeUps(sim_process) - wake_ups_before) / wall;
  std::printf("CPU of a connected idle link: %.3f%% of one core over %.1f s (limit 0.2%%, ratio %.2f)\n", percent,
              wall, percent / 0.2);
  std::printf("wake-ups of the idle link and the simulator: %.2f per second (limit 5, ratio %.2f)\n", wake_ups,
              wake_ups / 5.0);

  // Close while a block write waits for its reply, at moments spread over its first
  // milliseconds: the window does this when the user disconnects.
  std::vector<double> close_ms;
  const std::uint8_t data = 0x01;
  for (int round = 0; round < kCloseRounds; ++round) {
    if (proxy.UseNetwork(address) != 1) return 1;
    proxy.NetworkLink()->SendConnectionRequest();
    protocol::SendBlockWrite(&proxy, protocol::kBlockPadOptions, &data, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(round % 20 * 100));
    const auto start = Clock::now();
    proxy.Reset();
    close_ms.push_back(Ms(Clock::now() - start).count());
  }
  PrintLatency("Close with a write in flight", close_ms, 50);
  std::printf("Close with a write in flight, largest: %.2f ms (limit 50 ms, ratio %.2f)\n",
              *std::max_element(close_ms.begin(), close_ms.end()), *std::max_element(close_ms.begin(), close_ms.end()) / 50);

  proxy.Reset();
  close(child.keep_alive);
  waitpid(child.pid, nullptr, 0);
  return 0;
}
