#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "link/link_fixture.h"
#include "serial/COrvaneComm.h"
#include "serial/port_discovery.h"
#include "serial/pty_pair.h"
#include "sim/frame_codec.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using testing_support::LinkOwner;
using testing_support::WaitUntil;

namespace {

// A pseudo-terminal whose far end nobody answers.
struct SilentPty {
  SilentPty() {
    char name[128];
    int slave = -1;
    openpty(&master, &slave, name, nullptr, nullptr);
    close(slave);
    path = name;
  }
  ~SilentPty() { close(master); }
  int master = -1;
  std::string path;
};

void LimitSearchTo(const std::string& ports) { setenv("ORVANE_SERIAL_PORTS", ports.c_str(), 1); }

std::vector<std::uint8_t> ImageOf(COrvaneProc& proxy) {
  return {proxy.Image(), proxy.Image() + protocol::kImageSize};
}

}  // namespace

TEST(SerialLink, SearchFindsControllerOnThirdPortAndReadsItsImage) {
  SilentPty first, second;
  sim::Simulator controller;
  LimitSearchTo(first.path + ":" + second.path + ":" + controller.StartPty());
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  proxy.UseSerial();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(proxy.SerialLink()->SearchPort(true), 1);
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 10s));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 1800ms);  // two read-all time-outs before the third port
  EXPECT_EQ(ImageOf(proxy), controller.Memory());
  EXPECT_FALSE(proxy.SerialLink()->IsSearching());
  EXPECT_EQ(proxy.Info()[28], controller.Info()[28]);
}

TEST(SerialLink, BlockWriteLandsInControllerMemory) {
  sim::Simulator controller;
  LimitSearchTo(controller.StartPty());
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  proxy.UseSerial();
  proxy.SerialLink()->SearchPort(true);
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s));

  proxy.Image()[protocol::kBlockPadOptions] ^= 0x01;
  ASSERT_EQ(protocol::SendImageRange(&proxy, proxy.Memory(), 0, protocol::kBlockPadOptions, 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return owner.Count(protocol::kCodeBlockWrite) == 1; }));
  EXPECT_EQ(controller.Memory()[0], proxy.Image()[0]);
}

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kDirectPort = 201;  // the port number of a link opened without the search

// Aborts the test program when the guarded scope does not finish in time: a hang would
// otherwise only show as a CTest time-out with no hint of where.
class HangGuard {
 public:
  explicit HangGuard(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!finished_cv_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fputs("HangGuard: the guarded call did not return\n", stderr);
            std::abort();
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    finished_cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_cv_;
  bool finished_ = false;
  std::thread thread_;
};

// A write of one image byte, as a page makes it.
int WriteImageByte(COrvaneProc& proxy, int offset, std::uint8_t value) {
  proxy.Image()[offset] = value;
  return protocol::SendImageRange(&proxy, proxy.Memory(), offset, protocol::BlockOfOffset(offset)->first_offset, 1);
}

Bytes StatusReply() { return sim::frame::Build('A', {0x40, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}); }
Bytes RunCommandReply() { return sim::frame::Build('d', {}); }
Bytes BlockWriteReply(std::uint16_t address) {
  return sim::frame::Build('T', {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), 5, 0, 0});
}

// What the link wrote to the device, read while the owner's event loop runs (the link
// parses replies only there).
Bytes Collect(const PtyPair& device, std::size_t n, std::chrono::milliseconds deadline) {
  Bytes got;
  WaitUntil(
      [&] {
        std::uint8_t chunk[256];
        pollfd fd{device.master(), POLLIN, 0};
        while (got.size() < n && ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
          const ssize_t k = ::read(device.master(), chunk, std::min(sizeof chunk, n - got.size()));
          if (k <= 0) break;
          got.insert(got.end(), chunk, chunk + k);
        }
        return got.size() >= n;
      },
      deadline);
  return got;
}

bool PendingOnMaster(int master) {
  int n = 0;
  return ::ioctl(master, FIONREAD, &n) == 0 && n > 0;
}

int Occurrences(const std::vector<platform::MessageId>& messages, platform::MessageId id) {
  return static_cast<int>(std::count(messages.begin(), messages.end(), id));
}

// The proxy's serial link opened straight on a pseudo-terminal that the test answers.
class DirectLink : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Ok());
    proxy_.UseSerial();
    link().SetDevicePath(device_.slave_path());
    link().SetPortNumber(kDirectPort);
    ASSERT_EQ(link().Open(), CSerialPort::kOpened);
  }
  COrvaneComm& link() { return *proxy_.SerialLink(); }

  PtyPair device_;
  COrvaneProc proxy_;
  LinkOwner owner_{proxy_};
};

// A link that found the simulator through the search and read its image.
class ConnectedLink : public testing::Test {
 protected:
  void SetUp() override {
    LimitSearchTo(controller_.StartPty());
    proxy_.UseSerial();
    ASSERT_EQ(link().SearchPort(true), 1);
    ASSERT_TRUE(WaitUntil([&] { return proxy_.IsConnected() != 0; }));
  }
  COrvaneComm& link() { return *proxy_.SerialLink(); }
  int ReadAllsSeen() const { return controller_.GetStats().Count(sim::Request::kReadAll); }

  sim::Simulator controller_;
  COrvaneProc proxy_;
  LinkOwner owner_{proxy_};
};

}  // namespace

TEST_F(DirectLink, QueuedWritesGoOutOneAtATimeAndOnlyTheAwaitedReplyReleasesThem) {
  const auto first = protocol::BuildBlockWrite(0x10, Bytes{0x01}.data(), 1, 5000);
  const auto second = protocol::BuildBlockWrite(0x11, Bytes{0x02}.data(), 1, 5000);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *first), 1);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *second), 1);

  EXPECT_EQ(Collect(device_, first->frame.size(), 2s), first->frame);
  EXPECT_EQ(Collect(device_, 1, 150ms), Bytes{});  // held back while the first one waits

  // A reply that nobody waits for is still announced, but the queue stays shut.
  ASSERT_TRUE(device_.Send(RunCommandReply()));
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeRunCommand) == 1; }));
  EXPECT_EQ(link().AwaitedCode(), std::uint32_t{protocol::kCommandBlockWrite});
  EXPECT_EQ(Collect(device_, 1, 150ms), Bytes{});

  ASSERT_TRUE(device_.Send(BlockWriteReply(0x10)));
  EXPECT_EQ(Collect(device_, second->frame.size(), 2s), second->frame);
  ASSERT_TRUE(device_.Send(BlockWriteReply(0x11)));
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeBlockWrite) == 2; }));
  EXPECT_EQ(owner_.replies, (std::vector<int>{protocol::kCodeRunCommand, protocol::kCodeBlockWrite,
                                              protocol::kCodeBlockWrite}));
  EXPECT_TRUE(owner_.timeouts.empty());
}

// A late, duplicated or reordered acknowledgement never stands for another write: the
// kernel dropping one write and repeating the reply to the one before must leave that
// write told as not saved.
// Bytes 4-7 of an acknowledgement are not relied on: one that names no address, or another
// block's, answers the write in flight; one that comes when nothing waits, or after the
// write's time-out was told, counts for nothing.
TEST_F(DirectLink, WriteReplyReleasesTheWriteInFlightAndStaleOnesNothing) {
  proxy_.SetRetries(0);
  const auto first = protocol::BuildBlockWrite(0x010, Bytes{0x01}.data(), 1, 400);
  const auto second = protocol::BuildBlockWrite(0x011, Bytes{0x02}.data(), 1, 400);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *first), 1);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *second), 1);
  ASSERT_EQ(Collect(device_, first->frame.size(), 2s), first->frame);
  ASSERT_TRUE(device_.Send(BlockWriteReply(0x000)));  // names no address
  ASSERT_EQ(Collect(device_, second->frame.size(), 2s), second->frame);
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeBlockWrite) == 1; }, 2s));

  // The second one's reply is lost; its time-out is told once.
  const auto unsaved = [&] { return Occurrences(owner_.other, protocol::OrvaneUnsavedMessage()); };
  ASSERT_TRUE(WaitUntil([&] { return unsaved() == 1 && !owner_.timeouts.empty(); }, 2s));
  EXPECT_EQ(owner_.timeouts, std::vector<int>{protocol::kCodeBlockWrite});

  // Late, and with nothing waiting: dropped, and the image is not touched.
  ASSERT_TRUE(device_.Send(BlockWriteReply(0x011)));
  ASSERT_TRUE(device_.Send(BlockWriteReply(0x010)));
  WaitUntil([] { return false; }, 200ms);
  EXPECT_EQ(owner_.Count(protocol::kCodeBlockWrite), 1);
  EXPECT_EQ(link().ReceiveBuffer().GetSize(), 0u);
}

// A reply that does not come is asked for again; the time-out is told after the last try.
TEST_F(DirectLink, UnansweredWriteIsSentAgainBeforeItsTimeOutIsTold) {
  proxy_.SetRetries(2);
  const auto write = protocol::BuildBlockWrite(0x010, Bytes{0x01}.data(), 1, 200);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *write), 1);
  for (int attempt = 0; attempt < 3; ++attempt)
    ASSERT_EQ(Collect(device_, write->frame.size(), 2s), write->frame) << "attempt " << attempt;
  ASSERT_TRUE(WaitUntil([&] { return owner_.timeouts.size() == 1; }, 2s));
  EXPECT_EQ(Collect(device_, 1, 300ms), Bytes{});  // no fourth try
  EXPECT_EQ(Occurrences(owner_.other, protocol::OrvaneUnsavedMessage()), 1);

  // Answered on its second try: no time-out, one acknowledgement.
  ASSERT_EQ(protocol::SendRequest(&proxy_, *write), 1);
  ASSERT_EQ(Collect(device_, write->frame.size(), 2s), write->frame);
  ASSERT_EQ(Collect(device_, write->frame.size(), 2s), write->frame);
  ASSERT_TRUE(device_.Send(BlockWriteReply(0x010)));
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeBlockWrite) == 1; }));
  EXPECT_EQ(Collect(device_, 1, 400ms), Bytes{});
  EXPECT_EQ(owner_.timeouts.size(), 1u);

  // A run command goes once, whatever the retry count.
  const auto run = protocol::BuildRunCommand(0x03);
  ASSERT_EQ(protocol::SendRequest(&proxy_, run), 1);
  ASSERT_EQ(Collect(device_, run.frame.size(), 2s), run.frame);
  ASSERT_TRUE(WaitUntil([&] { return owner_.timeouts.size() == 2; }, 3s));
  EXPECT_EQ(Collect(device_, 1, 300ms), Bytes{});
}

// The owner forwards nothing: received bytes reach the proxy on its own target. While a
// sink claims them (a firmware upload) they go there unparsed; released, the parser has
// them again.
TEST_F(DirectLink, ClaimedBytesGoToTheSinkAndBackToTheParserWhenReleased) {
  Bytes claimed;
  proxy_.ClaimSerialBytes([&](const std::uint8_t* bytes, std::size_t n) { claimed.insert(claimed.end(), bytes, bytes + n); });
  ASSERT_TRUE(device_.Send(StatusReply()));
  ASSERT_TRUE(WaitUntil([&] { return claimed.size() == StatusReply().size(); }));
  EXPECT_EQ(claimed, StatusReply());
  EXPECT_TRUE(owner_.replies.empty());

  proxy_.ClaimSerialBytes({});
  ASSERT_TRUE(device_.Send(StatusReply()));
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeStatus) == 1; }));
  EXPECT_EQ(claimed.size(), StatusReply().size());
}

// How the reader's chunks fall does not change which replies are seen, nor their order.
struct StreamCase {
  const char* name;
  std::vector<Bytes> reads;
  std::vector<std::uint32_t> waiting_after;  // bytes left in the receive buffer after each read
  std::vector<int> replies;
};

class ByteStream : public DirectLink, public testing::WithParamInterface<StreamCase> {};

TEST_P(ByteStream, EveryCompleteFrameIsTakenInOrder) {
  const StreamCase& c = GetParam();
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    ASSERT_TRUE(device_.Send(c.reads[i]));
    ASSERT_TRUE(WaitUntil([&] { return link().ReceiveBuffer().GetSize() == c.waiting_after[i]; }))
        << "after read " << i << ": " << link().ReceiveBuffer().GetSize() << " bytes waiting";
  }
  ASSERT_TRUE(WaitUntil([&] { return owner_.replies.size() >= c.replies.size(); }));
  EXPECT_EQ(owner_.replies, c.replies);
  const Bytes status = StatusReply();
  EXPECT_TRUE(std::equal(status.begin() + 4, status.begin() + 12, proxy_.Info()));
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) { return {bytes.begin() + from, bytes.begin() + to}; }

INSTANTIATE_TEST_SUITE_P(
    SerialLink, ByteStream,
    testing::Values(
        // A stray start byte that opens no frame is dropped like any other noise.
        StreamCase{"NoiseBeforeFrames", {Cat({{0x00, 0x13, 0x7E, 0xF1, 0x00, 0x55}, StatusReply(), {0x21}, RunCommandReply()})},
                   {0}, {protocol::kCodeStatus, protocol::kCodeRunCommand}},
        StreamCase{"TwoFramesInOneRead", {Cat({StatusReply(), RunCommandReply()})}, {0},
                   {protocol::kCodeStatus, protocol::kCodeRunCommand}},
        // A 'T' header whose count no reply can have: the replies behind it are read at once
        // instead of waiting for 64 KiB that never come.
        StreamCase{"DamagedBlockWriteCount",
                   {Cat({{0xF1, 0xDC, 0x02, 0x54, 0x10, 0x00, 0xFF, 0xFF}, StatusReply(), RunCommandReply()})}, {0},
                   {protocol::kCodeStatus, protocol::kCodeRunCommand}},
        StreamCase{"FramesSplitOverReads",
                   {Slice(StatusReply(), 0, 2), Slice(StatusReply(), 2, 13),
                    Cat({Slice(StatusReply(), 13, 14), Slice(RunCommandReply(), 0, 3)}), Slice(RunCommandReply(), 3, 6)},
                   {2, 13, 3, 0}, {protocol::kCodeStatus, protocol::kCodeRunCommand}}),
    [](const testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.name); });

TEST_F(ConnectedLink, DroppedReplyGivesExactlyOneTimeoutAndTheQueueMovesOn) {
  controller_.SetDropProbability(1);
  ASSERT_EQ(WriteImageByte(proxy_, protocol::kBlockProjector, 0x5A), 1);
  ASSERT_TRUE(WaitUntil([&] { return !owner_.timeouts.empty(); }, 3s));
  EXPECT_EQ(owner_.timeouts, std::vector<int>{protocol::kCodeBlockWrite});
  EXPECT_EQ(owner_.Count(protocol::kCodeBlockWrite), 0);
  // The owner learns which setting the controller may not hold: address 0x100, one byte.
  ASSERT_TRUE(WaitUntil([&] { return Occurrences(owner_.other, protocol::OrvaneUnsavedMessage()) == 1; }));
  const auto at = std::find(owner_.other.begin(), owner_.other.end(), protocol::OrvaneUnsavedMessage());
  EXPECT_EQ(owner_.other_w[static_cast<std::size_t>(at - owner_.other.begin())], platform::WParam{0x100});
  EXPECT_EQ(proxy_.Image()[protocol::kBlockProjector], 0x5A);  // the value stays

  controller_.SetDropProbability(0);
  ASSERT_EQ(WriteImageByte(proxy_, protocol::kBlockProjector + 1, 0xA5), 1);
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeBlockWrite) == 1; }, 3s));
  EXPECT_FALSE(WaitUntil([&] { return owner_.timeouts.size() > 1; }, 400ms));
  const Bytes memory = controller_.Memory();
  EXPECT_EQ(memory[protocol::kBlockProjector], 0x5A);  // stored; only its reply was lost
  EXPECT_EQ(memory[protocol::kBlockProjector + 1], 0xA5);
}

// OnRxTimeout on a connected link whose search has ended.
struct TimeoutCase {
  std::uint32_t code;
  bool stays_open;
  std::vector<int> reported;
};

class RxTimeoutWhenConnected : public ConnectedLink, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(RxTimeoutWhenConnected, KeepsThePortOpenAndReportsOnlyOtherCodes) {
  const TimeoutCase& c = GetParam();
  link().OnRxTimeout(c.code);
  EXPECT_EQ(link().IsOpen(), c.stays_open);
  // Longer than the search's retry: a read-all time-out must not restart a search.
  EXPECT_FALSE(WaitUntil([&] { return owner_.timeouts.size() > c.reported.size() || ReadAllsSeen() > 1 || link().IsOpen() != c.stays_open; },
                         2 * COrvaneComm::kSearchRetry));
  EXPECT_EQ(owner_.timeouts, c.reported);
  EXPECT_FALSE(link().IsSearching());
}

INSTANTIATE_TEST_SUITE_P(SerialLink, RxTimeoutWhenConnected,
                         // A read-all time-out once the search has ended is a late one from
                         // the search: the port carries the connection now.
                         testing::Values(TimeoutCase{COrvaneComm::kReadAllCode, true, {}}, TimeoutCase{0, true, {}},
                                         TimeoutCase{protocol::kCodeRunCommand, true, {protocol::kCodeRunCommand}}));

// Resetting the proxy at awkward moments returns at once, frees the device and leaves
// nothing running that could still step a search or report.
enum class Moment { kPortOpenDuringSearch, kWaitingToTryNextPort, kRequestAwaitingReply };

class ResetDuring : public testing::TestWithParam<Moment> {};

TEST_P(ResetDuring, ReturnsFreesTheDeviceAndStaysQuiet) {
  PtyPair silent;
  ASSERT_TRUE(silent.Ok());
  sim::Simulator controller;
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  std::string device = silent.slave_path();
  switch (GetParam()) {
    case Moment::kPortOpenDuringSearch: {
      LimitSearchTo(silent.slave_path());
      proxy.UseSerial();
      proxy.SerialLink()->SearchPort(true);
      const Bytes read_all = protocol::BuildReadAll().frame;
      ASSERT_EQ(silent.Receive(read_all.size(), 2s), read_all);
      break;
    }
    case Moment::kWaitingToTryNextPort:
      LimitSearchTo("/nonexistent/orvane-tty:" + silent.slave_path());
      proxy.UseSerial();
      proxy.SerialLink()->SearchPort(true);
      // The first port cannot be opened: the search waits on its timer to try the next.
      ASSERT_TRUE(proxy.SerialLink()->IsSearching());
      ASSERT_FALSE(proxy.SerialLink()->IsOpen());
      break;
    case Moment::kRequestAwaitingReply:
      device = controller.StartPty();
      LimitSearchTo(device);
      proxy.UseSerial();
      proxy.SerialLink()->SearchPort(true);
      ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }));
      controller.SetSilent(true);
      ASSERT_EQ(WriteImageByte(proxy, protocol::kBlockPadOptions, 0x01), 1);
      ASSERT_TRUE(controller.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kBlockWrite) == 1; }, 2s));
      break;
  }
  const auto replies = owner.replies.size();
  {
    HangGuard guard(5s);
    proxy.Reset();
  }
  EXPECT_EQ(proxy.SerialLink(), nullptr);
  // Past a read-all time-out and a search retry: no port is tried, nothing is reported.
  EXPECT_FALSE(WaitUntil([&] { return PendingOnMaster(silent.master()) || owner.replies.size() > replies ||
                                      !owner.timeouts.empty() || !owner.other.empty(); },
                         1500ms));
  CSerialPort probe;
  probe.SetDevicePath(device);
  EXPECT_EQ(probe.Open(), CSerialPort::kOpened) << "errno " << probe.LastError();
}

INSTANTIATE_TEST_SUITE_P(SerialLink, ResetDuring,
                         testing::Values(Moment::kPortOpenDuringSearch, Moment::kWaitingToTryNextPort,
                                         Moment::kRequestAwaitingReply));

// A search cancelled while it waits to try the next port, and started again at once:
// the old search's retry must not cut the new one's first read-all short.
TEST(SerialLink, RestartedSearchIsNotSteppedByTheCancelledOne) {
  sim::Simulator controller;
  controller.SetReplyDelay(700ms);  // the read-all reply comes after the old retry would fire
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  LimitSearchTo("/nonexistent/orvane-tty");
  proxy.UseSerial();
  proxy.SerialLink()->SearchPort(true);
  proxy.Reset();

  LimitSearchTo(controller.StartPty());
  proxy.UseSerial();
  proxy.SerialLink()->SearchPort(true);
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s));
  EXPECT_EQ(controller.GetStats().Count(sim::Request::kReadAll), 1);
}

TEST_F(ConnectedLink, LostDeviceIsReportedOnceAndTheWaitingWriteTimesOut) {
  controller_.SetSilent(true);
  ASSERT_EQ(WriteImageByte(proxy_, protocol::kBlockPadOptions, 0x01), 1);
  ASSERT_TRUE(controller_.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kBlockWrite) == 1; }, 2s));
  controller_.Stop();

  ASSERT_TRUE(WaitUntil([&] { return Occurrences(owner_.other, CSerialPort::LostMessage()) == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return !owner_.timeouts.empty(); }, 2s));
  EXPECT_FALSE(WaitUntil([&] { return Occurrences(owner_.other, CSerialPort::LostMessage()) > 1 || owner_.timeouts.size() > 1; },
                         300ms));
  EXPECT_EQ(owner_.timeouts, std::vector<int>{protocol::kCodeBlockWrite});
  EXPECT_TRUE(link().IsLost());
  EXPECT_EQ(WriteImageByte(proxy_, protocol::kBlockPadOptions, 0x00), 0);
  HangGuard guard(5s);
  proxy_.Reset();
}

namespace {

// Opens files as another user on this thread only (the file-system uid is per thread), so
// that root, which permissions never stop, meets a refused open.
class FileAccessAs {
 public:
  explicit FileAccessAs(uid_t uid) : previous_(static_cast<uid_t>(::setfsuid(uid))) {}
  ~FileAccessAs() { ::setfsuid(previous_); }

 private:
  uid_t previous_;
};

constexpr uid_t kNobody = 65534;

}  // namespace

TEST(SerialLink, PortTheUserMayNotOpenIsReportedAndTheSearchGoesOn) {
  PtyPair denied;
  ASSERT_TRUE(denied.Ok());
  ASSERT_EQ(::chmod(denied.slave_path().c_str(), 0), 0);
  sim::Simulator controller;
  const std::string reachable = controller.StartPty();
  std::optional<FileAccessAs> unprivileged;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(reachable.c_str(), 0666), 0);
    unprivileged.emplace(kNobody);
  }
  const int fd = ::open(denied.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int why = errno;
  if (fd >= 0) ::close(fd);
  if (fd >= 0 || why != EACCES) GTEST_SKIP() << "cannot make an open fail with EACCES here (errno " << why << ")";

  LimitSearchTo(denied.slave_path() + ":" + reachable);
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  proxy.UseSerial();
  proxy.SerialLink()->SearchPort(true);
  ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s));

  int denied_number = 0;
  for (const auto& entry : serial::ProcessPortList().Entries())
    if (entry.path == denied.slave_path()) denied_number = entry.number;
  ASSERT_NE(denied_number, 0);
  ASSERT_EQ(Occurrences(owner.other, COrvaneComm::PortDeniedMessage()), 1);
  const auto at = std::find(owner.other.begin(), owner.other.end(), COrvaneComm::PortDeniedMessage()) - owner.other.begin();
  EXPECT_EQ(owner.other_w[static_cast<std::size_t>(at)], static_cast<platform::WParam>(denied_number));
  EXPECT_EQ(ImageOf(proxy), controller.Memory());
}

// A frame sent with no wait goes out at once, past a request that still waits for its
// reply, and the call returns only after the pause that lets the controller take it.
// A write with wait 0 goes once, in its turn, and nothing waits for it: its reply, should
// one come, is stale, and the next request is held back until the line is quiet.
TEST_F(DirectLink, WriteWithoutWaitGoesOnceInItsTurnAndItsReplyIsStale) {
  const auto waiting = protocol::BuildBlockWrite(0x10, Bytes{0x01}.data(), 1, 5000);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *waiting), 1);
  ASSERT_EQ(Collect(device_, waiting->frame.size(), 2s), waiting->frame);

  const auto immediate = protocol::BuildBlockWrite(0x30, Bytes{0x02}.data(), 1, 0);
  const auto after = protocol::BuildBlockWrite(0x11, Bytes{0x03}.data(), 1, 5000);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *immediate), 1);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *after), 1);
  EXPECT_EQ(Collect(device_, 1, 150ms), Bytes{});  // behind the write that waits
  ASSERT_TRUE(device_.Send(BlockWriteReply(0x10)));
  ASSERT_EQ(Collect(device_, immediate->frame.size(), 2s), immediate->frame);
  // Its late reply comes while the next write is held back: it releases nothing.
  ASSERT_TRUE(device_.Send(BlockWriteReply(0x30)));
  ASSERT_EQ(Collect(device_, after->frame.size(), 3s), after->frame);
  EXPECT_EQ(link().AwaitedCode(), std::uint32_t{protocol::kCommandBlockWrite});
  EXPECT_EQ(owner_.Count(protocol::kCodeBlockWrite), 1);
  EXPECT_EQ(Collect(device_, 1, 300ms), Bytes{});  // sent once, never again

  link().Close();
  EXPECT_EQ(protocol::SendRequest(&proxy_, *immediate), 0);
}

// The controller answers the first read-all close to its 1000 ms deadline, so that late
// reply can meet the next attempt on the reopened port. However the race falls, the link
// ends up connected on an open port and stays so. Only the first reply is late: one timed
// at the deadline every time may be missed every time on a loaded machine.
TEST(SerialLink, ReplyNearTheReadAllDeadlineConnectsOnAnOpenPortThatStaysOpen) {
  for (const auto delay : {960ms, 990ms, 1000ms, 1010ms, 1040ms}) {
    SCOPED_TRACE(delay.count());
    sim::Simulator controller;
    controller.SetReplyDelay(delay);
    LimitSearchTo(controller.StartPty());
    COrvaneProc proxy;
    LinkOwner owner(proxy);
    proxy.UseSerial();
    proxy.SerialLink()->SearchPort(true);
    // The delay is fixed when a request arrives, so the first reply keeps it.
    ASSERT_TRUE(controller.WaitFor([](const sim::Stats& s) { return s.Count(sim::Request::kReadAll) >= 1; }, 3s));
    controller.SetReplyDelay(0ms);
    ASSERT_TRUE(WaitUntil([&] { return proxy.IsConnected() != 0; }, 6s));
    EXPECT_TRUE(proxy.SerialLink()->IsOpen());
    // Past every read-all still in flight and its time-out.
    EXPECT_FALSE(WaitUntil([&] { return !proxy.SerialLink()->IsOpen(); }, 2200ms));
    EXPECT_EQ(WriteImageByte(proxy, protocol::kBlockPadOptions, 0x01), 1);
    EXPECT_TRUE(WaitUntil([&] { return owner.Count(protocol::kCodeBlockWrite) == 1; }, 3s));
  }
}
