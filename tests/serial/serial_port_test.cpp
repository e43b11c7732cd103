#include "serial/serial_port.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/port_discovery.h"
#include "serial/pty_pair.h"
#include "support/qt_wait.h"

namespace {

using namespace std::chrono_literals;
using platform::LParam;
using platform::LResult;
using platform::MessageId;
using platform::WParam;
using testing_support::WaitUntil;
using Bytes = std::vector<std::uint8_t>;

constexpr int kPort = 193;

bool Acknowledged(CSerialPort& port, std::uint32_t code) {
  return port.AcknowledgeReply(code) == protocol::ReplyMatcher::Verdict::kAnswers;
}

class SerialPortTest : public testing::Test {
 protected:
  struct Received {
    MessageId id;
    WParam w;
    LParam l;
    std::thread::id thread;
  };

  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    port_.SetDevicePath(pty_.slave_path());
    port_.SetPortNumber(kPort);
  }

  int Count(MessageId id) const {
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [id](const Received& m) { return m.id == id; }));
  }
  const Received* Last(MessageId id) const {
    for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
  int Queue(const Bytes& bytes, std::uint32_t timeout_ms, std::uint32_t code) {
    return port_.QueueRequest(bytes.data(), static_cast<std::uint32_t>(bytes.size()), timeout_ms, code);
  }

  std::vector<Received> messages_;
  std::function<void(MessageId)> on_message_;
  platform::MessageTarget owner_{[this](MessageId id, WParam w, LParam l) -> LResult {
    messages_.push_back({id, w, l, std::this_thread::get_id()});
    if (on_message_) on_message_(id);
    return 0;
  }};
  PtyPair pty_;
  CSerialPort port_;
};

bool Canonical(int master) {
  termios t{};
  return tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) != 0;
}

TEST_F(SerialPortTest, OpensRawCarriesBytesBothWaysAndRestoresTheLine) {
  ASSERT_TRUE(Canonical(pty_.master()));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened) << strerror(port_.LastError());
    termios t{};
    ASSERT_EQ(tcgetattr(pty_.master(), &t), 0);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_EQ(cfgetospeed(&t), B9600);

    const Bytes out = {0xF1, 0x0D, 0x0A, 0xF2};
    EXPECT_EQ(port_.Write(out.data(), 4), 4u);
    EXPECT_EQ(pty_.Receive(4, 2s), out);  // no CR/LF translation on the way out

    messages_.clear();
    ASSERT_TRUE(pty_.Send({0x0D, 0x11, 0x13}));  // CR, XON, XOFF arrive as plain bytes
    ASSERT_TRUE(WaitUntil([&] { return port_.ReceiveBuffer().GetSize() == 3 && Count(CSerialPort::RxDataMessage()) > 0; }));
    const auto* data = Last(CSerialPort::RxDataMessage());
    EXPECT_EQ(data->w, static_cast<WParam>(kPort));
    EXPECT_EQ(data->l, 3);
    EXPECT_EQ(data->thread, std::this_thread::get_id());
    EXPECT_EQ(Bytes(port_.ReceiveBuffer().Front(), port_.ReceiveBuffer().Front() + 3), (Bytes{0x0D, 0x11, 0x13}));

    port_.Close();
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_EQ(port_.ReceiveBuffer().GetSize(), 0u);
    EXPECT_TRUE(Canonical(pty_.master()));  // the line settings found at open are back
  }
}

// The port search opens ports by number: with ORVANE_SERIAL_PORTS naming the
// pseudo-terminal, its number leads to it, and a fixed number leads nowhere.
TEST_F(SerialPortTest, OpensByPortNumberThroughTheDeviceList) {
  ASSERT_EQ(setenv("ORVANE_SERIAL_PORTS", pty_.slave_path().c_str(), 1), 0);
  ASSERT_EQ(serial::NextPort(true), serial::kFirstExplicitPort);
  port_.SetDevicePath("");
  port_.SetPortNumber(serial::kFirstExplicitPort);
  EXPECT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
  port_.SetPortNumber(1);
  EXPECT_EQ(port_.Open(owner_.Handle()), CSerialPort::kDeviceFailed);
  EXPECT_EQ(port_.LastError(), ENOENT);
  ASSERT_EQ(unsetenv("ORVANE_SERIAL_PORTS"), 0);
}

TEST_F(SerialPortTest, FailedOpensSayWhyAndLeaveThePortClosed) {
  struct Row {
    std::string path;
    std::uint32_t baud;
    int result;
    int error;
  } rows[] = {
      {"/nonexistent/ttyX", 9600, CSerialPort::kDeviceFailed, ENOENT},
      {"/dev/null", 9600, CSerialPort::kDeviceFailed, ENOTTY},
      {pty_.slave_path(), 12345, CSerialPort::kSettingsRefused, EINVAL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    port_.SetDevicePath(row.path);
    port_.SetLineSettings({row.baud, 8, serial::kNoParity, serial::kOneStopBit});
    EXPECT_EQ(port_.Open(owner_.Handle()), row.result);
    EXPECT_EQ(port_.LastError(), row.error);
    EXPECT_FALSE(port_.IsOpen());
  }
  const std::uint8_t byte = 0x55;
  EXPECT_EQ(port_.Write(&byte, 1), 0u);
  EXPECT_EQ(port_.QueueRequest(&byte, 1, 100, 1), 0);
  port_.Close();

  // The refused settings did not leave the device held.
  port_.SetDevicePath(pty_.slave_path());
  port_.SetLineSettings({});
  ASSERT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
  CSerialPort second;
  second.SetDevicePath(pty_.slave_path());
  EXPECT_EQ(second.Open(owner_.Handle()), CSerialPort::kDeviceFailed);
  EXPECT_EQ(second.LastError(), EBUSY);
  port_.Close();
  EXPECT_EQ(second.Open(owner_.Handle()), CSerialPort::kOpened);
}

TEST_F(SerialPortTest, QueuedRequestWaitsForThePreviousReply) {
  ASSERT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
  ASSERT_EQ(Queue({0xA1, 0xA2}, 5000, 0x14), 1);
  ASSERT_EQ(Queue({0xB1, 0xB2}, 5000, 0x15), 1);

  EXPECT_EQ(pty_.Receive(2, 2s), (Bytes{0xA1, 0xA2}));
  EXPECT_EQ(pty_.Receive(1, 200ms), Bytes{});  // held back while the first one waits
  EXPECT_FALSE(Acknowledged(port_, 0x15));    // a reply nobody waits for releases nothing
  EXPECT_EQ(pty_.Receive(1, 100ms), Bytes{});
  EXPECT_EQ(port_.AwaitedCode(), 0x14u);

  EXPECT_TRUE(Acknowledged(port_, 0x14));
  // The released queue sends the next request at once, which now waits in its turn.
  EXPECT_EQ(pty_.Receive(2, 2s), (Bytes{0xB1, 0xB2}));
  EXPECT_EQ(port_.AwaitedCode(), 0x15u);
  EXPECT_TRUE(Acknowledged(port_, 0x15));
  WaitUntil([] { return false; }, 50ms);
  EXPECT_EQ(Count(CSerialPort::RxTimeoutMessage()), 0);
}

TEST_F(SerialPortTest, DroppedReplyTimesOutOnceAndALateOneReleasesNothing) {
  std::vector<std::pair<Bytes, std::uint32_t>> observed;  // written on the time-out thread
  std::mutex observed_lock;
  port_.SetTimeoutObserver([&](const std::uint8_t* bytes, std::uint32_t n, std::uint32_t code) {
    std::lock_guard guard(observed_lock);
    observed.emplace_back(Bytes(bytes, bytes + n), code);
  });
  ASSERT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
  ASSERT_EQ(Queue({0x01}, 50, 0x03), 1);  // a time-out below 100 ms still holds the queue
  ASSERT_EQ(Queue({0x02}, 5000, 0x14), 1);
  EXPECT_EQ(pty_.Receive(1, 2s), Bytes{0x01});
  const auto first_sent = std::chrono::steady_clock::now();
  EXPECT_EQ(pty_.Receive(1, 2s), Bytes{0x02});
  EXPECT_GE(std::chrono::steady_clock::now() - first_sent, 40ms);  // not before the time-out ran out

  ASSERT_TRUE(WaitUntil([&] { return Count(CSerialPort::RxTimeoutMessage()) == 1; }, 3s));
  const auto* timeout = Last(CSerialPort::RxTimeoutMessage());
  EXPECT_EQ(timeout->w, static_cast<WParam>(kPort));
  EXPECT_EQ(timeout->l, 0x03);
  EXPECT_EQ(timeout->thread, std::this_thread::get_id());

  {
    std::lock_guard guard(observed_lock);
    EXPECT_EQ(observed, (std::vector<std::pair<Bytes, std::uint32_t>>{{Bytes{0x01}, 0x03}}));
  }

  // The late reply to the first request must not release the second.
  EXPECT_FALSE(Acknowledged(port_, 0x03));
  EXPECT_EQ(port_.AwaitedCode(), 0x14u);
  EXPECT_FALSE(WaitUntil([&] { return Count(CSerialPort::RxTimeoutMessage()) > 1; }, 400ms));
  EXPECT_TRUE(Acknowledged(port_, 0x14));
}

TEST_F(SerialPortTest, WithoutOwnerBytesStillAccumulate) {
  ASSERT_EQ(port_.Open(), CSerialPort::kOpened);
  ASSERT_TRUE(pty_.Send({1, 2, 3, 4, 5}));
  EXPECT_TRUE(WaitUntil([&] { return port_.ReceiveBuffer().GetSize() == 5; }));
  EXPECT_TRUE(messages_.empty());
}

// The owner's thread closes the port while the reader waits for it to take a message:
// the close abandons the send instead of waiting for a thread that waits for it.
TEST_F(SerialPortTest, CloseAbandonsASendTheOwnerCannotTake) {
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !finished; ++i) std::this_thread::sleep_for(10ms);
    if (!finished) {
      ADD_FAILURE() << "Close hung";
      std::abort();
    }
  });
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
    ASSERT_TRUE(pty_.Send({0x42}));
    // Not running the event loop: the reader's send stays queued.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (port_.ReceiveBuffer().GetSize() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    port_.Close();
  }
  finished = true;
  watchdog.join();
  WaitUntil([] { return false; }, 50ms);
  EXPECT_EQ(Count(CSerialPort::RxDataMessage()), 0);  // abandoned sends are never delivered late
}

TEST_F(SerialPortTest, CloseFromTheDataHandlerReturnsAndFreesTheDevice) {
  on_message_ = [&](MessageId id) {
    if (id == CSerialPort::RxDataMessage()) port_.Close();
  };
  ASSERT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
  ASSERT_TRUE(pty_.Send({0x42}));
  ASSERT_TRUE(WaitUntil([&] { return Count(CSerialPort::RxDataMessage()) == 1; }));
  EXPECT_FALSE(port_.IsOpen());
  on_message_ = nullptr;
  EXPECT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
}

int ThreadCount() {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error))
    ++count;
  return count;
}

TEST_F(SerialPortTest, LostDeviceIsReportedOnceWithoutSpinning) {
  ASSERT_EQ(port_.Open(owner_.Handle()), CSerialPort::kOpened);
  // Counted after the open, not against a count from before it: threads of an earlier
  // test (or a sanitizer's own) may still be coming and going.
  const int threads_open = ThreadCount();
  pty_.CloseMaster();
  ASSERT_TRUE(WaitUntil([&] { return Count(CSerialPort::LostMessage()) == 1; }));
  EXPECT_EQ(Last(CSerialPort::LostMessage())->w, static_cast<WParam>(kPort));
  EXPECT_TRUE(port_.IsLost());

  // A hung-up line stays readable for ever: the reader must leave, not spin on it.
  EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= threads_open - 1; }));
  EXPECT_FALSE(WaitUntil([&] { return Count(CSerialPort::LostMessage()) > 1; }, 200ms));

  const std::uint8_t byte = 0x55;
  EXPECT_EQ(port_.Write(&byte, 1), 0u);
  EXPECT_EQ(port_.QueueRequest(&byte, 1, 100, 1), 0);
  port_.Close();
  EXPECT_FALSE(port_.IsLost());
}

}  // namespace
