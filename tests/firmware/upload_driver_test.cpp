// The upload driver on the proxy's serial link against the simulated boot loader on a
// pseudo-terminal: what it reports while records go out, and each way an upload ends
// without anyone but the driver watching the line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "firmware/upload_driver.h"
#include "link/link_fixture.h"
#include "protocol/frame.h"
#include "serial/COrvaneComm.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

namespace {

using namespace std::chrono_literals;
using firmware::UploadState;
using testing_support::WaitUntil;
using Bytes = std::vector<std::uint8_t>;

Bytes Record(std::size_t payload, std::uint8_t fill) {
  Bytes r{static_cast<std::uint8_t>(payload >> 8), static_cast<std::uint8_t>(payload)};
  r.resize(2 + payload, fill);
  return r;
}

Bytes FileOf(const std::vector<Bytes>& records) {
  Bytes file;
  for (const Bytes& r : records) file.insert(file.end(), r.begin(), r.end());
  file.push_back(CAtmegaFw::kTrailer);
  return file;
}

// `count` records of 128 bytes: at 9600 baud about 0.14 s a record.
std::vector<Bytes> ManyRecords(int count) {
  std::vector<Bytes> records;
  for (int i = 0; i < count; ++i) records.push_back(Record(128, static_cast<std::uint8_t>(i)));
  return records;
}

sim::Options QuickBootLoaderExit() {
  sim::Options options;
  options.boot_idle_exit = 300ms;
  return options;
}

// The proxy's serial link opened straight on the simulator, as `orvane flash --force`
// opens it; nothing forwards a lost port to the driver.
class UploadDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy_.UseSerial();
    COrvaneComm& link = *proxy_.SerialLink();
    link.SetDevicePath(pty_);
    ASSERT_EQ(link.Open(), CSerialPort::kOpened);
  }

  // A driver for `records` that keeps everything it reports.
  firmware::UploadDriver& Driver(const std::vector<Bytes>& records) {
    EXPECT_TRUE(file_.LoadBytes(FileOf(records)));
    driver_ = std::make_unique<firmware::UploadDriver>(proxy_, file_);
    driver_->SetProgressCallback([this](const firmware::UploadProgress& p) {
      EXPECT_FALSE(end_.has_value()) << "progress after the end";
      progress_.push_back(p);
    });
    driver_->SetEndCallback([this](const firmware::UploadEnd& end) {
      EXPECT_FALSE(end_.has_value()) << "told twice";
      end_ = end;
    });
    return *driver_;
  }
  bool WaitForEnd(std::chrono::milliseconds deadline = 5s) {
    return WaitUntil([this] { return end_.has_value(); }, deadline);
  }
  // Waits in the event loop, where the driver does its work.
  bool WaitForStats(const std::function<bool(const sim::Stats&)>& done, std::chrono::milliseconds deadline = 5s) {
    return WaitUntil([&] { return done(controller_.GetStats()); }, deadline);
  }
  std::vector<Bytes> Received() const {
    std::vector<Bytes> out;
    for (const auto& r : controller_.GetStats().boot_records) out.push_back(r.bytes);
    return out;
  }

  sim::Simulator controller_{QuickBootLoaderExit()};
  std::string pty_ = controller_.StartPty();
  COrvaneProc proxy_;
  testing_support::LinkOwner owner_{proxy_};
  CAtmegaFw file_;
  std::unique_ptr<firmware::UploadDriver> driver_;
  std::vector<firmware::UploadProgress> progress_;
  std::optional<firmware::UploadEnd> end_;
};

TEST_F(UploadDriverTest, CompletesReportingEachRecordAndGivesTheLineBackToTheParser) {
  const std::vector<Bytes> records = {Record(128, 0xA1), Record(128, 0xB2), Record(48, 0xC3)};
  firmware::UploadDriver& driver = Driver(records);
  ASSERT_EQ(driver.Start(), UploadState::kRunning);
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(end_->state, UploadState::kCompleted);
  EXPECT_FALSE(end_->port_lost);
  EXPECT_FALSE(end_->boot_loader_waiting);
  EXPECT_EQ(Received(), records);
  std::vector<std::uint32_t> sent;
  for (const auto& p : progress_) {
    sent.push_back(p.bytes_sent);
    EXPECT_EQ(p.total, 310u);
  }
  EXPECT_EQ(sent, (std::vector<std::uint32_t>{130, 260, 310}));
  EXPECT_EQ(driver.TimeLeft(), std::chrono::seconds(0));

  // The boot loader runs the new firmware once the line is quiet; its replies reach the
  // frame parser again, so the sink was given back.
  ASSERT_TRUE(WaitForStats([](const sim::Stats& s) { return !s.in_boot_loader; }));
  ASSERT_EQ(protocol::SendReadAll(&proxy_), 1);
  EXPECT_TRUE(WaitUntil([this] { return owner_.Count(protocol::kCodeImage) == 1; }));
}

TEST_F(UploadDriverTest, WatchdogEndsTheUploadWhenTheBootLoaderGoesSilent) {
  controller_.SetBootSilentFrom(1);
  firmware::UploadDriver& driver = Driver(ManyRecords(3));
  constexpr auto kPeriod = 20ms;
  driver.SetWatchdogPeriod(kPeriod);
  ASSERT_EQ(driver.Start(), UploadState::kRunning);
  ASSERT_TRUE(WaitForStats([](const sim::Stats& s) { return s.boot_records.size() == 2; }));
  const auto last_record = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(end_->state, UploadState::kSilent);
  EXPECT_FALSE(end_->port_lost);
  EXPECT_TRUE(end_->boot_loader_waiting);
  // Forty ticks are tolerated; the timers may run a little early, never much.
  EXPECT_GE(std::chrono::steady_clock::now() - last_record, kPeriod * firmware::kWatchdogLimit * 9 / 10);
  EXPECT_EQ(Received().size(), 2u);
}

TEST_F(UploadDriverTest, PortLostMidUploadIsSeenByTheDriverItself) {
  controller_.SetBaudRate(9600);
  firmware::UploadDriver& driver = Driver(ManyRecords(40));
  ASSERT_EQ(driver.Start(), UploadState::kRunning);
  ASSERT_TRUE(WaitForStats([](const sim::Stats& s) { return s.boot_records.size() >= 2; }));
  controller_.Stop();
  // Far sooner than the watchdog's ten seconds: the device is gone, not silent.
  ASSERT_TRUE(WaitForEnd(3s));

  // A record may meet the closed device before the link has noticed; either way it is
  // told as the device gone.
  EXPECT_TRUE(end_->state == UploadState::kStopped || end_->state == UploadState::kWriteFailed)
      << firmware::UploadStateName(end_->state);
  EXPECT_TRUE(end_->port_lost);
  EXPECT_TRUE(end_->boot_loader_waiting);
  EXPECT_FALSE(driver.Running());
}

TEST_F(UploadDriverTest, OwnerThatHearsOfTheLostPortFirstGetsTheEndAtOnce) {
  controller_.SetBaudRate(9600);
  firmware::UploadDriver& driver = Driver(ManyRecords(40));
  ASSERT_EQ(driver.Start(), UploadState::kRunning);
  ASSERT_TRUE(WaitUntil([this] { return !progress_.empty(); }));
  driver.OnPortLost();
  ASSERT_TRUE(end_.has_value());
  EXPECT_EQ(end_->state, UploadState::kStopped);
  EXPECT_TRUE(end_->port_lost);
}

TEST_F(UploadDriverTest, StopRequestEndsAfterTheRecordInFlightIsAnswered) {
  controller_.SetBaudRate(9600);
  firmware::UploadDriver& driver = Driver(ManyRecords(20));
  ASSERT_EQ(driver.Start(), UploadState::kRunning);
  ASSERT_TRUE(WaitUntil([this] { return progress_.size() >= 2; }));
  driver.RequestStop();
  EXPECT_TRUE(driver.StopRequested());
  EXPECT_FALSE(end_.has_value());  // the record in flight is still awaited
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(end_->state, UploadState::kStopped);
  EXPECT_FALSE(end_->port_lost);
  EXPECT_TRUE(end_->boot_loader_waiting);
  // Every record that went out was answered, and none went out after the stop.
  const std::uint32_t written = driver.Progress().records_written;
  EXPECT_LT(written, 20u);
  ASSERT_TRUE(WaitForStats([&](const sim::Stats& s) { return s.boot_records.size() == written; }));
  for (const auto& r : controller_.GetStats().boot_records) EXPECT_TRUE(r.acknowledged);
  EXPECT_FALSE(WaitForStats([&](const sim::Stats& s) { return s.boot_records.size() > written; }, 300ms));
}

TEST_F(UploadDriverTest, StopEndsAtOnceAsTheToolsCtrlCDoes) {
  controller_.SetBaudRate(9600);
  firmware::UploadDriver& driver = Driver(ManyRecords(20));
  ASSERT_EQ(driver.Start(), UploadState::kRunning);
  ASSERT_TRUE(WaitUntil([this] { return !progress_.empty(); }));
  driver.Stop();
  ASSERT_TRUE(end_.has_value());
  EXPECT_EQ(end_->state, UploadState::kStopped);
  EXPECT_FALSE(end_->port_lost);
  EXPECT_TRUE(end_->boot_loader_waiting);
}

TEST_F(UploadDriverTest, WithoutAnOpenSerialLinkNothingStarts) {
  file_.LoadBytes(FileOf({Record(4, 1)}));
  proxy_.Reset();
  firmware::UploadDriver driver(proxy_, file_);
  bool ended = false;
  driver.SetEndCallback([&](const firmware::UploadEnd&) { ended = true; });
  EXPECT_EQ(driver.Start(), UploadState::kStartNotWritten);
  EXPECT_FALSE(driver.Running());
  EXPECT_FALSE(ended);
  EXPECT_EQ(controller_.GetStats().Count(sim::Request::kBootStart), 0);
}

}  // namespace
