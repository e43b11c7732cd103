// Controllers may fill a block write's acknowledgement bytes 4-5 as they like: the links
// must acknowledge, repeat and report writes alike whatever those bytes hold, on the
// serial and the network link.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "link/link_fixture.h"
#include "network/COrvaneSock.h"
#include "protocol/frame.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using testing_support::LinkOwner;
using testing_support::WaitUntil;

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::WriteReplyAddress;

struct Peer {
  bool network;
  WriteReplyAddress form;
};

std::string PeerName(const testing::TestParamInfo<Peer>& info) {
  const char* form = info.param.form == WriteReplyAddress::kEcho   ? "Echo"
                     : info.param.form == WriteReplyAddress::kZero ? "Zero"
                                                                   : "Fixed";
  return std::string(info.param.network ? "Network" : "Serial") + form;
}

int Occurrences(const std::vector<platform::MessageId>& messages, platform::MessageId id) {
  return static_cast<int>(std::count(messages.begin(), messages.end(), id));
}

class ReplyFormTest : public testing::TestWithParam<Peer> {
 protected:
  void SetUp() override {
    sim::Faults faults = controller_.GetFaults();
    faults.write_reply_address = GetParam().form;
    controller_.SetFaults(faults);
    proxy_.SetRetries(2);
    if (GetParam().network) {
      const std::uint16_t port = controller_.StartUdp("127.0.0.1", 0);
      ASSERT_EQ(proxy_.UseNetwork("127.0.0.1:" + std::to_string(port)), 1);
      proxy_.NetworkLink()->SendConnectionRequest();
    } else {
      const std::string tty = controller_.StartPty();
      proxy_.UseSerial();
      proxy_.SerialLink()->SetDevicePath(tty);
      ASSERT_EQ(proxy_.SerialLink()->Open(), CSerialPort::kOpened);
      ASSERT_EQ(protocol::SendReadAll(&proxy_), 1);
    }
    ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeImage) >= 1; }, 5s));
  }

  void Change(void (*apply)(sim::Faults&)) {
    sim::Faults faults = controller_.GetFaults();
    apply(faults);
    controller_.SetFaults(faults);
  }

  // Writes `value` at a controller address with the given wait; the request goes out now.
  void Write(std::uint16_t address, std::uint8_t value, int wait_ms = protocol::kDefaultWait) {
    const auto request = protocol::BuildBlockWrite(address, &value, 1, wait_ms);
    ASSERT_EQ(protocol::SendRequest(&proxy_, *request), 1);
  }
  int WritesSeen() const { return controller_.GetStats().Count(sim::Request::kBlockWrite); }
  int Acknowledged() const { return owner_.Count(protocol::kCodeBlockWrite); }
  int Unsaved() const { return Occurrences(owner_.other, protocol::OrvaneUnsavedMessage()); }
  std::uint8_t Held(std::uint16_t address) const {
    return controller_.Memory()[static_cast<std::size_t>(*protocol::OffsetOfAddress(address))];
  }
  // Nothing more happens on either side for a while (a repeat, a late notice).
  void Settle() { WaitUntil([] { return false; }, 700ms); }

  sim::Simulator controller_;
  COrvaneProc proxy_;
  LinkOwner owner_{proxy_};
};

// Blocks 0x10, 0x30, 0x100, 0x200 and 0x10 again, so an echoing controller shows itself.
constexpr std::uint16_t kAddresses[] = {0x010, 0x031, 0x105, 0x201, 0x010, 0x011};

TEST_P(ReplyFormTest, EachWriteIsAcknowledgedOnceAndSentOnce) {
  for (const bool duplicated : {false, true}) {
    SCOPED_TRACE(duplicated ? "every reply twice" : "every reply once");
    if (duplicated) Change([](sim::Faults& f) { f.duplicate_replies = true; });
    const int writes = WritesSeen();
    const int acknowledged = Acknowledged();
    std::uint8_t value = duplicated ? 0x40 : 0x20;
    std::map<std::uint16_t, std::uint8_t> last;
    for (std::size_t i = 0; i < std::size(kAddresses); ++i) {
      const std::uint16_t address = kAddresses[i];
      Write(address, ++value);
      last[address] = value;
      ASSERT_TRUE(WaitUntil([&] { return Acknowledged() == acknowledged + static_cast<int>(i) + 1; }, 3s))
          << std::hex << address;
      // A duplicate that comes after the next write went out can only be told from its
      // answer by an echoed address (trusted since the first round); without one, the
      // write is still stored, and sent once.
      if (!duplicated || GetParam().form == WriteReplyAddress::kEcho) {
        EXPECT_EQ(Held(address), value);
      }
    }
    Settle();
    for (const auto& [address, held] : last) EXPECT_EQ(Held(address), held) << std::hex << address;
    EXPECT_EQ(WritesSeen() - writes, static_cast<int>(std::size(kAddresses)));  // none sent twice
    EXPECT_EQ(Acknowledged() - acknowledged, static_cast<int>(std::size(kAddresses)));
    EXPECT_EQ(Unsaved(), 0);
    EXPECT_TRUE(owner_.timeouts.empty());
  }
}

TEST_P(ReplyFormTest, ALostWriteIsRepeatedAndToldAndNeverAcknowledged) {
  controller_.SetLostWriteAddress(0x031);
  Write(0x031, 0x55);
  Write(0x010, 0x01);
  ASSERT_TRUE(WaitUntil([&] { return Unsaved() == 1; }, 5s));
  ASSERT_TRUE(WaitUntil([&] { return Acknowledged() == 1; }, 3s));
  Settle();
  EXPECT_EQ(WritesSeen(), 3 + 1);  // the lost one three times, the next one once
  EXPECT_EQ(Acknowledged(), 1);
  EXPECT_EQ(Unsaved(), 1);
  EXPECT_EQ(owner_.other_w[static_cast<std::size_t>(
                std::find(owner_.other.begin(), owner_.other.end(), protocol::OrvaneUnsavedMessage()) -
                owner_.other.begin())],
            platform::WParam{0x031});
}

// The reply to a write comes after its wait has run out, but before the line falls quiet:
// it must not pass for the answer to the write after it.
TEST_P(ReplyFormTest, ALateReplyDoesNotAnswerTheNextWrite) {
  proxy_.SetRetries(0);
  controller_.SetReplyDelay(180ms);
  Write(0x031, 0x66, 100);
  Write(0x010, 0x02, 1000);
  ASSERT_TRUE(WaitUntil([&] { return Unsaved() == 1; }, 3s));
  // The next write goes out only once the late reply has come and gone.
  ASSERT_TRUE(WaitUntil([&] { return Acknowledged() == 1; }, 3s));
  Settle();
  EXPECT_EQ(Acknowledged(), 1);
  EXPECT_EQ(WritesSeen(), 2);
  std::vector<sim::Clock::time_point> sent;
  for (const auto& received : controller_.GetStats().log)
    if (received.kind == sim::Request::kBlockWrite) sent.push_back(received.at);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_GE(sent[1] - sent[0], 180ms);
}

// A write with wait 0 (the Ethernet block) is sent once, even when its reply is slow, and
// its reply then answers nothing.
TEST_P(ReplyFormTest, AWriteWithoutWaitIsSentOnce) {
  controller_.SetReplyDelay(300ms);
  Write(0x030, 0x07, 0);
  Write(0x010, 0x03, 2000);
  ASSERT_TRUE(WaitUntil([&] { return Acknowledged() == 1; }, 4s));
  Settle();
  EXPECT_EQ(WritesSeen(), 2);
  EXPECT_EQ(Acknowledged(), 1);
  EXPECT_EQ(Unsaved(), 0);
  EXPECT_EQ(Held(0x030), 0x07);
}

INSTANTIATE_TEST_SUITE_P(Peers, ReplyFormTest,
                         testing::Values(Peer{false, WriteReplyAddress::kEcho}, Peer{false, WriteReplyAddress::kZero},
                                         Peer{false, WriteReplyAddress::kFixed}, Peer{true, WriteReplyAddress::kEcho},
                                         Peer{true, WriteReplyAddress::kZero}, Peer{true, WriteReplyAddress::kFixed}),
                         PeerName);

// The proxy on a network link to `controller`, connected once its image has come.
bool ConnectOverUdp(sim::Simulator& controller, COrvaneProc& proxy, LinkOwner& owner) {
  const std::uint16_t port = controller.StartUdp("127.0.0.1", 0);
  if (proxy.UseNetwork("127.0.0.1:" + std::to_string(port)) != 1) return false;
  proxy.NetworkLink()->SendConnectionRequest();
  return WaitUntil([&] { return owner.Count(protocol::kCodeImage) >= 1; }, 5s);
}

// An empty DMA message lets the write go: it is not sent again and not told as unsaved.
TEST(EmptyDmaReply, ReleasesTheWriteWithoutRepeatOrFailure) {
  sim::Simulator controller;
  sim::Faults faults = controller.GetFaults();
  faults.empty_dma_for_writes = true;
  controller.SetFaults(faults);
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  proxy.SetRetries(2);
  ASSERT_TRUE(ConnectOverUdp(controller, proxy, owner));
  const std::uint8_t value = 0x01;
  ASSERT_EQ(protocol::SendBlockWrite(&proxy, 0x010, &value, 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return Occurrences(owner.other, protocol::OrvaneReleasedMessage()) == 1; }, 3s));
  WaitUntil([] { return false; }, 700ms);
  EXPECT_EQ(controller.GetStats().Count(sim::Request::kBlockWrite), 1);
  EXPECT_EQ(Occurrences(owner.other, protocol::OrvaneUnsavedMessage()), 0);
  EXPECT_EQ(owner.Count(protocol::kCodeBlockWrite), 0);  // released, not acknowledged
}

// The controller answers from another source port than the one it is asked on.
TEST(ReplyFromAnotherPort, IsHeard) {
  sim::Simulator controller;
  sim::Faults faults = controller.GetFaults();
  faults.reply_from_other_port = true;
  controller.SetFaults(faults);
  COrvaneProc proxy;
  LinkOwner owner(proxy);
  ASSERT_TRUE(ConnectOverUdp(controller, proxy, owner));
  EXPECT_TRUE(proxy.NetworkLink()->IsAccepted());
}

}  // namespace
