/*
 * Runs configuration restores against a simulated controller on a pseudo-terminal and checks the
 * report against what the controller then holds. A restore writes the chosen settings through the
 * proxy; replies and time-outs arrive as messages at the bench's target, which hands them to the
 * restore until it reports. Connect must succeed before Run, and faults such as lost writes or
 * replies are set in the simulator between the two. The last test does without the bench to show a
 * restore with no link.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "config/configuration_file.h"
#include "config/configuration_restore.h"
#include "config/setting_values.h"
#include "platform/message_target.h"
#include "protocol/orvane_messages.h"
#include "proxy/COrvaneProc.h"
#include "serial/COrvaneComm.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using namespace config;
using testing_support::WaitUntil;

namespace {

// The proxy's owner window as a program has it: link messages to the proxy, replies and
// time-outs on to the restore.
class RestoreBench {
 public:
  // The handler reaches proxy and restore through this. target_ is declared last, so it is built
  // after them and destroyed before them, and no message can meet a member that is not there.
  RestoreBench()
      : target_([this](platform::MessageId m, platform::WParam w, platform::LParam) -> platform::LResult {
          if (m == protocol::OrvaneRxDataMessage()) {
            // The first reply numbered 3 marks the link as connected and ends the search; Connect
            // waits for this change.
            if (w == 3 && !proxy.IsConnected()) {
              proxy.SetConnected(1);
              proxy.SerialLink()->StopSearch();
            }
            restore.OnReply(static_cast<int>(w));
          } else if (m == protocol::OrvaneRxTimeoutMessage()) {
            restore.OnTimeout(static_cast<int>(w));
          }
          return 0;
        }) {
    proxy.SetOwnerWindow(target_.Handle());
  }
  // Runs before any member is destroyed, so the proxy is reset while its owner window and the
  // simulator still exist.
  ~RestoreBench() { proxy.Reset(); }

  bool Connect() {
    // Set before the search starts, so that the search finds the simulator's pseudo-terminal.
    setenv("ORVANE_SERIAL_PORTS", controller.StartPty().c_str(), 1);
    proxy.UseSerial();
    proxy.SerialLink()->SearchPort(true);
    return WaitUntil([&] { return proxy.IsConnected() != 0; }, 5s);
  }

  // Empty when Start refuses or no report comes within 20 seconds, so callers check has_value()
  // before they use the report.
  std::optional<RestoreReport> Run(const Image& file, std::vector<const Setting*> chosen) {
    std::optional<RestoreReport> report;
    if (!restore.Start(file, std::move(chosen), [&](const RestoreReport& r) { report = r; })) return report;
    WaitUntil([&] { return report.has_value(); }, 20s);
    return report;
  }

  // Taken from the simulator, not from the proxy's copy, so it shows what really reached the
  // controller.
  Image ControllerImage() const {
    Image image;
    const sim::Bytes memory = controller.Memory();
    std::copy(memory.begin(), memory.end(), image.begin());
    return image;
  }

  sim::Simulator controller;
  COrvaneProc proxy;
  ConfigurationRestore restore{proxy, proxy.Memory()};

 private:
  platform::MessageTarget target_;
};

// The factory configuration with something changed in every block, the MAC included.
Image ChangedConfiguration() {
  Image image;
  const sim::Bytes factory = sim::Simulator::FactoryMemory();
  std::copy(factory.begin(), factory.end(), image.begin());
  const std::vector<std::pair<const char*, const char*>> edits = {
      {"basic.beep", "true"}, {"power.end.projector", "true"}, {"motor.off.elevation.time", "60"},
      {"network.mac", "00:1A:2B:3C:4D:5E"}, {"network.ip", "10.20.30.40"}, {"network.management_port", "5000"},
      {"projector.name", "Room 101"}, {"rs232.baud", "19200"}, {"rs232.video_show.command", "56 53 0D"},
      {"web.host", "monitor.example"}, {"web.index", "room-101"},
  };
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // an image.
  for (const auto& [name, value] : edits) EXPECT_TRUE(SetByName(name, image, value, nullptr)) << name;
  return image;
}

// The pointers lead into AllSettings() itself, not to copies. A name that matches no setting
// leaves nothing out.
std::vector<const Setting*> AllBut(std::string_view left_out) {
  std::vector<const Setting*> chosen;
  for (const Setting& s : AllSettings())
    if (s.name != left_out) chosen.push_back(&s);
  return chosen;
}

}  // namespace

TEST(ConfigurationRestore, WritesChosenSettingsAndVerifiesThemByReadingBack) {
  RestoreBench bench;
  ASSERT_TRUE(bench.Connect());
  const Image factory = bench.ControllerImage();
  const Image file = ChangedConfiguration();
  // Drops what the connection search counted, so the numbers below belong to the restore alone.
  bench.controller.ResetStats();

  const auto report = bench.Run(file, AllBut("network.mac"));
  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->Success());
  EXPECT_TRUE(report->read_back);
  EXPECT_EQ(report->verified.size(), AllSettings().size() - 1);
  EXPECT_TRUE(report->unacknowledged.empty());
  EXPECT_EQ(bench.controller.GetStats().Count(sim::Request::kBlockWrite), 6);
  EXPECT_EQ(bench.controller.GetStats().Count(sim::Request::kReadAll), 1);

  // The controller holds the file's values, but its own MAC.
  Image expected = file;
  // The six MAC bytes were not chosen, so the factory's are expected in place of the file's.
  std::copy(factory.begin() + protocol::kMacAddress, factory.begin() + protocol::kMacAddress + 6,
            expected.begin() + protocol::kMacAddress);
  EXPECT_EQ(bench.ControllerImage(), expected);
  EXPECT_EQ(ImageOf(bench.proxy.Memory()), expected);
}

TEST(ConfigurationRestore, MacIsWrittenOnlyWhenChosen) {
  RestoreBench bench;
  ASSERT_TRUE(bench.Connect());
  const Image before = bench.ControllerImage();
  bench.controller.ResetStats();
  const auto report = bench.Run(ChangedConfiguration(), {FindSetting("network.mac")});
  ASSERT_TRUE(report.has_value());
  EXPECT_TRUE(report->Success());
  // The write comes before the read-back, so it is the first entry in the log. Its 16 bytes are
  // the six of the MAC and ten around them.
  const auto stats = bench.controller.GetStats();
  ASSERT_EQ(stats.Count(sim::Request::kBlockWrite), 1);
  EXPECT_EQ(stats.log.front().bytes.size(), 16u);  // six bytes at 0x30
  Image expected = before;
  ASSERT_TRUE(SetByName("network.mac", expected, "00:1A:2B:3C:4D:5E", nullptr));
  EXPECT_EQ(bench.ControllerImage(), expected);
}

TEST(ConfigurationRestore, LostWriteIsReportedAndItsSettingsNotVerified) {
  RestoreBench bench;
  ASSERT_TRUE(bench.Connect());
  bench.restore.SetSlack(300ms);
  bench.proxy.SetRetries(0);  // a slack this short leaves no room for the link's repeats
  // Only this write is lost. The one with basic.beep and the read-back get through, so the report
  // must split the two settings.
  bench.controller.SetLostWriteAddress(0x203);  // the write carrying web.host
  const auto report = bench.Run(ChangedConfiguration(), {FindSetting("basic.beep"), FindSetting("web.host")});
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->Success());
  EXPECT_TRUE(report->read_back);
  ASSERT_EQ(report->unacknowledged.size(), 1u);
  EXPECT_EQ(report->unacknowledged[0].address, 0x203);
  ASSERT_EQ(report->verified.size(), 1u);
  EXPECT_EQ(report->verified[0]->name, "basic.beep");
  ASSERT_EQ(report->not_verified.size(), 1u);
  EXPECT_EQ(report->not_verified[0]->name, "web.host");
  // The read-back replaced the hoped-for value with what the controller holds.
  EXPECT_EQ(ValueText(*FindSetting("web.host"), ImageOf(bench.proxy.Memory())),
            ValueText(*FindSetting("web.host"), bench.ControllerImage()));
}

TEST(ConfigurationRestore, NothingIsVerifiedWithoutAReadBack) {
  RestoreBench bench;
  ASSERT_TRUE(bench.Connect());
  bench.restore.SetSlack(300ms);
  // The writes still arrive, but neither an acknowledgement nor a read-back returns, so even a
  // setting that did change must count as not verified.
  bench.controller.SetDropProbability(1.0);  // every reply lost, the read-back's too
  const auto report = bench.Run(ChangedConfiguration(), {FindSetting("basic.beep"), FindSetting("web.index")});
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->Success());
  EXPECT_FALSE(report->read_back);
  EXPECT_EQ(report->unacknowledged.size(), 2u);
  EXPECT_TRUE(report->verified.empty());
  EXPECT_EQ(report->not_verified.size(), 2u);
  // The writes themselves went through: only their answers were lost.
  EXPECT_EQ(ValueText(*FindSetting("basic.beep"), bench.ControllerImage()), "true");
}

TEST(ConfigurationRestore, WithoutALinkNothingIsSentOrVerified) {
  COrvaneProc proxy;
  ConfigurationRestore restore(proxy, proxy.Memory());
  std::optional<RestoreReport> report;
  ASSERT_TRUE(restore.Start(ChangedConfiguration(), {FindSetting("basic.beep")},
                            [&](const RestoreReport& r) { report = r; }));
  ASSERT_TRUE(report.has_value());  // at once: there is nothing to wait for
  EXPECT_EQ(report->not_sent.size(), 1u);
  EXPECT_FALSE(report->Success());
  // With no setting chosen Start refuses and returns false, unlike the missing link above, which
  // is accepted and then reported.
  EXPECT_FALSE(restore.Start(ChangedConfiguration(), {}, [](const RestoreReport&) {}));
}
