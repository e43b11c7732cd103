// orvane scan against simulated controllers on their own loopback addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <atomic>
#include <memory>
#include <thread>

#include "cli_fixture.h"
#include "network/scan_targets.h"
#include "protocol/settings_image.h"
#include "sim/simulator.h"

namespace clitest {
namespace {

namespace p = protocol;

// Addresses of their own, so this test never meets another test's simulators.
constexpr const char* kNetwork = "127.77.0.0/28";

// Runs the scan against simulators bound to loopback addresses under 127.77, and checks both what
// the tool lists and what it sent. StartRoom prepares a simulator whose name and MAC address
// follow from its arguments; the returned pointer keeps it answering until the test ends, and its
// request counts are read after the tool has finished. ForeignResponder adds answers from sources
// the scan didn't ask, which must not be listed. Tests that start simulators use different host
// numbers, so they can run side by side. The last test needs no controller and checks how a
// network's text becomes a list of addresses.
std::string Address(int host) { return "127.77.0." + std::to_string(host); }

// The image is complete before StartUdp, so the first request already sees the new name and
// address. The scans give no --port-number, so the simulator has to listen on the port the tool
// asks by default.
std::unique_ptr<sim::Simulator> StartRoom(int host, const std::string& name, sim::Options options = {}) {
  auto room = std::make_unique<sim::Simulator>(options);
  sim::Bytes memory = room->Memory();
  // Host 2 gives 02:04:06:08:0A:0C, the address the first test expects. The first byte is 02 for
  // every host, a locally administered unicast address.
  for (int k = 0; k < p::kMacAddressSize; ++k) memory[p::kMacAddress + k] = static_cast<std::uint8_t>(0x02 + k * host);
  // The whole field is cleared first, or the end of a longer earlier name would remain behind a
  // short one. The new name must fit kProjectorNameSize, since the copy doesn't check it.
  std::fill_n(memory.begin() + p::kProjectorName, p::kProjectorNameSize, 0);
  std::copy(name.begin(), name.end(), memory.begin() + p::kProjectorName);
  room->LoadMemory(memory);
  room->StartUdp(Address(host), 65535);
  return room;
}

// A stranger at an asked address that answers every request from the wrong port and
// from an address nobody asked, never from the controller's own port.
class ForeignResponder {
 public:
  explicit ForeignResponder(int host) {
    // All three sockets are bound before the thread starts; a request that comes in between waits
    // in the socket's queue.
    listen_ = Bound(Address(host), 65535);
    // Port 0 lets the system pick a free port, so the answer comes from the right address but the
    // wrong port.
    other_port_ = Bound(Address(host), 0);
    // Host 200 lies outside the scanned /28, which ends at 15.
    other_address_ = Bound("127.77.0.200", 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~ForeignResponder() {
    // The order matters: flag, join, then close. Closing first would let the thread use a
    // descriptor that is gone or already belongs to another socket.
    stop_ = true;
    thread_.join();
    for (int fd : {listen_, other_port_, other_address_}) close(fd);
  }

 private:
  static int Bound(const std::string& host, std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &at.sin_addr);
    // A failed bind fails the test, but the descriptor is still returned, so the destructor has
    // something to close.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << host;
    return fd;
  }
  void Run() {
    const std::uint8_t accepted[] = {0xF3, 0x53, 0x03, 0x56, 0xF4};  // CONNECTION, number 3
    while (!stop_) {
      pollfd fd{listen_, POLLIN, 0};
      // The wait of 20 ms bounds how long the destructor blocks in join; a timeout or an error
      // goes back to the flag.
      if (poll(&fd, 1, 20) <= 0) continue;
      std::uint8_t buffer[2048];
      sockaddr_in from{};
      // recvfrom reads this as the room available and overwrites it with the sender's length,
      // which sendto then uses.
      socklen_t length = sizeof from;
      if (recvfrom(listen_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) <= 0) continue;
      // Both answers go to the asker with the same bytes; they differ only in where they come
      // from.
      for (int fd_out : {other_port_, other_address_})
        sendto(fd_out, accepted, sizeof accepted, 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }
  int listen_ = -1, other_port_ = -1, other_address_ = -1;
  // Written by the test's thread and read by Run, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

QJsonObject Entry(const QJsonArray& list, const std::string& address) {
  for (const auto& value : list)
    if (value.toObject()["address"].toString().toStdString() == address) return value.toObject();
  // An address not in the list gives an empty object. Its fields are undefined, which isNull()
  // doesn't take for null, so the checks on them fail.
  return {};
}

TEST(CliScanTest, ListsReadyAndBusyControllersOnlyAndLeavesNoConnectionBehind) {
  auto first = StartRoom(1, "Hall 1");
  auto second = StartRoom(2, "Hall 2");
  sim::Options refusing;
  // This number makes the simulator turn the connection down, which the scan lists as busy.
  refusing.connection_number = 12;
  auto busy = StartRoom(3, "Busy", refusing);
  sim::Options silent_options;
  // It receives and counts the request but gives no answer.
  silent_options.faults.silent = true;
  auto silent = StartRoom(4, "Silent", silent_options);
  ForeignResponder foreign(5);

  const Result run = RunOrvane({"--json", "scan", kNetwork});
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
  // Five addresses are occupied but three listed: the silent one and the stranger are left out.
  ASSERT_EQ(list.size(), 3) << run.out;
  EXPECT_EQ(list[0].toObject()["address"].toString(), "127.77.0.1");  // sorted by address
  EXPECT_EQ(list[2].toObject()["address"].toString(), "127.77.0.3");

  const QJsonObject hall2 = Entry(list, Address(2));
  EXPECT_EQ(hall2["state"].toString(), "ready");
  EXPECT_EQ(hall2["name"].toString(), "Hall 2");
  EXPECT_EQ(hall2["mac"].toString(), "02:04:06:08:0A:0C");
  EXPECT_EQ(hall2["dhcp"], QJsonValue(false));
  EXPECT_FALSE(hall2["firmware"].toString().isEmpty());
  const QJsonObject refused = Entry(list, Address(3));
  EXPECT_EQ(refused["state"].toString(), "busy");
  // The keys must be present and null; a missing key would be undefined and fail here.
  for (const char* key : {"mac", "name", "index", "firmware", "dhcp"}) EXPECT_TRUE(refused[key].isNull()) << key;

  // A ready controller: asked, read once, told we left; never written, kept alive or polled.
  for (sim::Simulator* room : {first.get(), second.get()}) {
    const sim::Stats stats = room->GetStats();
    EXPECT_EQ(stats.Count(sim::Request::kConnection), 1);
    EXPECT_EQ(stats.Count(sim::Request::kReadAll), 1);
    EXPECT_EQ(stats.Count(sim::Request::kDisconnect), 1);
    EXPECT_EQ(stats.Count(sim::Request::kBlockWrite), 0);
    EXPECT_EQ(stats.Count(sim::Request::kKeepAlive), 0);
    EXPECT_EQ(stats.Count(sim::Request::kStatus), 0);
  }
  const sim::Stats refused_stats = busy->GetStats();
  EXPECT_EQ(refused_stats.Count(sim::Request::kConnection), 1);
  // A refused connection leads to no read, and there is nothing to disconnect from.
  EXPECT_EQ(refused_stats.Count(sim::Request::kDma), 0);
  EXPECT_EQ(refused_stats.Count(sim::Request::kDisconnect), 0);
  // Silence isn't met with a second request.
  EXPECT_EQ(silent->GetStats().Count(sim::Request::kConnection), 1);
}

TEST(CliScanTest, TableNamesEachControllerAndNoAnswerExitsOne) {
  // Outside the first test's network: ctest may run the two side by side.
  auto room = StartRoom(41, "Lecture A");
  const Result found = RunOrvane({"scan", Address(41)});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find(Address(41)), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("Lecture A"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("ready"), std::string::npos) << found.out;

  // A /30 leaves two hosts, 1 and 2, and no test starts a simulator on them.
  const Result none = RunOrvane({"scan", "127.77.1.0/30"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no controller answered"), std::string::npos) << none.err;
  // On success the document is a plain array; on failure it is an object that holds the list and
  // the error.
  const Result none_json = RunOrvane({"--json", "scan", "127.77.1.0/30"});
  EXPECT_EQ(none_json.status, 1);
  // A failure is told in the document: the (empty) list and the error.
  EXPECT_TRUE(none_json.Json()["results"].isArray()) << none_json.out;
  EXPECT_EQ(none_json.Json()["error"].toObject()["status"].toInt(), 1) << none_json.out;
}

TEST(CliScanTest, RefusesWhatIsNotANetworkItMayScan) {
  // A /21 has 2048 addresses, 2046 of them hosts, so it exceeds the limit of 1024 given; the /16
  // case shows the same limit without --max.
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"scan", "10.x"}, "not an IPv4 address"},
      {{"scan", "127.0.0.0/33"}, "0..32"},
      {{"scan", "127.0.0.0/16"}, "more than 1024"},
      {{"scan", "127.0.0.0/21", "--max", "1024"}, "more than 1024"},
      {{"scan", "127.77.0.1", "--port-number", "0"}, "--port-number"},
      {{"scan", "127.77.0.1", "--max", "0"}, "--max"},
  };
  for (const auto& c : cases) {
    const Result run = RunOrvane(c.args);
    EXPECT_EQ(run.status, 2) << c.args[1];
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

TEST_F(CliTest, ScanSerialListsThePortsControllerBesideTheNetwork) {
  auto room = StartRoom(42, "Seminar");
  const Result run = RunOrvane({"--json", "scan", "--serial", Address(42)}, Env());
  ASSERT_EQ(run.status, 0) << run.err;
  const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
  ASSERT_EQ(list.size(), 2) << run.out;
  // The serial controller comes first, with its device path in the address field.
  EXPECT_EQ(list[0].toObject()["address"].toString().toStdString(), pty_);
  EXPECT_EQ(list[0].toObject()["state"].toString(), "ready");
  EXPECT_EQ(list[1].toObject()["name"].toString(), "Seminar");
}

TEST(ScanTargetsTest, HostAddressesLeaveOutNetworkAndBroadcastOfRealNetworks) {
  const struct {
    const char* text;
    std::vector<std::uint32_t> hosts;  // last octets
  } cases[] = {
      {"10.0.0.5/30", {5, 6}},
      {"10.0.0.5/31", {4, 5}},
      {"10.0.0.5", {5}},
      {"10.0.0.0/29", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto network = network::ParseScanNetwork(c.text, error);
    ASSERT_TRUE(network) << c.text << ": " << error;
    std::vector<std::uint32_t> last_octets;
    for (const std::uint32_t address : network::HostAddresses(*network)) last_octets.push_back(address & 0xFF);
    EXPECT_EQ(last_octets, c.hosts) << c.text;
  }
  std::string error;
  const auto wide = network::ParseScanNetwork("10.0.0.0/29", error);
  const auto one = network::ParseScanNetwork("10.0.0.3", error);
  // Host 3 is passed before the range 1 to 6, so joining the lists as given would be neither
  // sorted nor free of duplicates.
  const auto all = network::ScanAddresses({*one, *wide}, 1024, error);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 6u);  // the host named twice is asked once, in order
  EXPECT_TRUE(std::is_sorted(all->begin(), all->end()));
}

}  // namespace
}  // namespace clitest
