#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "link/link_fixture.h"
#include "network/COrvaneSock.h"
#include "network/envelope.h"
#include "network/udp_peer.h"
#include "sim/simulator.h"
#include "support/qt_wait.h"

using namespace std::chrono_literals;
using testing_support::LinkOwner;
using testing_support::WaitUntil;

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kStatusBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08};
const Bytes kDisconnectNotice{0xF3, 0x14, 0x14, 0xF4};

Bytes ImageOf(COrvaneProc& proxy) { return {proxy.Image(), proxy.Image() + protocol::kImageSize}; }
Bytes StatusOf(COrvaneProc& proxy) { return {proxy.Info(), proxy.Info() + 8}; }

// A message from the controller, built here rather than with the link's own codec.
Bytes Envelope(std::uint8_t type, const Bytes& body) {
  Bytes message{0xF3, type};
  message.insert(message.end(), body.begin(), body.end());
  unsigned sum = 0;
  for (std::size_t i = 1; i < message.size(); ++i) sum += message[i];
  message.push_back(static_cast<std::uint8_t>(sum & 0x7F));
  message.push_back(0xF4);
  return message;
}

Bytes ConnectionMessage(std::uint8_t number) {
  Bytes body(26, 0);  // number, then 25 bytes nobody reads
  body[0] = number;
  return Envelope(network::DEF_ORVANE_TCPMSG_CONNECTION, body);
}

std::vector<sim::Clock::time_point> TimesOf(const sim::Stats& stats, sim::Request kind) {
  std::vector<sim::Clock::time_point> times;
  for (const auto& received : stats.log)
    if (received.kind == kind) times.push_back(received.at);
  return times;
}

double Seconds(sim::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The proxy on a network link to an in-process simulator, with an owner window.
class NetworkLinkTest : public testing::Test {
 protected:
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  COrvaneSock& Link() { return *proxy_.NetworkLink(); }
  int SimCount(sim::Request kind) const { return controller_.GetStats().Count(kind); }

  bool WaitForSim(sim::Request kind, int count, std::chrono::milliseconds deadline = 5s) {
    return WaitUntil([&] { return SimCount(kind) >= count; }, deadline);
  }

  // Connects and asks for a connection; true once the image has been read.
  bool ConnectAndRead() {
    if (proxy_.UseNetwork(Address()) != 1) return false;
    Link().SendConnectionRequest();
    return WaitUntil([&] { return proxy_.IsConnected() != 0; });
  }

  bool WriteOneByteAndWait() {
    const int before = owner_.Count(protocol::kCodeBlockWrite);
    proxy_.Image()[protocol::kBlockPadOptions] ^= 0x01;
    if (protocol::SendImageRange(&proxy_, proxy_.Memory(), 0, protocol::kBlockPadOptions, 1) != 1) return false;
    return WaitUntil([&] { return owner_.Count(protocol::kCodeBlockWrite) == before + 1; });
  }

  sim::Simulator controller_;
  std::uint16_t port_ = controller_.StartUdp("127.0.0.1", 0);
  COrvaneProc proxy_;
  LinkOwner owner_{proxy_};
};

}  // namespace

TEST_F(NetworkLinkTest, WholeSessionReadsImageAndWritesABlock) {
  ASSERT_TRUE(ConnectAndRead());
  EXPECT_EQ(Link().ConnectionNumber(), 3);
  EXPECT_EQ(ImageOf(proxy_), controller_.Memory());

  ASSERT_TRUE(WriteOneByteAndWait());
  EXPECT_EQ(controller_.Memory()[0], proxy_.Image()[0]);
}

// Each fault reshapes the datagrams (or adds strangers); the session must read and write
// the same, and the status bytes must be the controller's own.
struct StreamCase {
  const char* name;
  std::function<void(sim::Simulator&)> apply;
};

class NetworkByteStream : public NetworkLinkTest, public testing::WithParamInterface<StreamCase> {};

TEST_P(NetworkByteStream, SessionReadsAndWritesThroughTheFault) {
  controller_.SetStatusBytes(kStatusBytes);
  GetParam().apply(controller_);
  ASSERT_TRUE(ConnectAndRead());
  EXPECT_EQ(ImageOf(proxy_), controller_.Memory());
  Link().SendStatusRequest();
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(proxy_) == kStatusBytes; }));

  ASSERT_TRUE(WriteOneByteAndWait());
  EXPECT_EQ(controller_.Memory()[0], proxy_.Image()[0]);
  // Whatever a stranger sent ahead of the write's reply has been handed over by now.
  EXPECT_EQ(StatusOf(proxy_), kStatusBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkByteStream,
    testing::Values(
        StreamCase{"SplitInTwo", [](sim::Simulator& s) { s.SetSplitReplies(2); }},
        StreamCase{"SplitInFive", [](sim::Simulator& s) { s.SetSplitReplies(5); }},
        // A STATDATA rides in the same datagram as every reply.
        StreamCase{"TwoMessagesInADatagram", [](sim::Simulator& s) { s.SetMergeDatagrams(true); }},
        StreamCase{"ForeignAddress", [](sim::Simulator& s) { s.SetForeignSender(sim::ForeignSender::kAddress); }},
        StreamCase{"JunkBetweenMessages", [](sim::Simulator& s) { s.SetNoise(1.0, 5); }}),
    [](const testing::TestParamInfo<StreamCase>& param) { return std::string(param.param.name); });

TEST_F(NetworkLinkTest, MergedStatusArrivesWithTheConnectionReply) {
  controller_.SetStatusBytes(kStatusBytes);
  controller_.SetMergeDatagrams(true);
  ASSERT_EQ(proxy_.UseNetwork(Address()), 1);
  Link().SendConnectionRequest();
  // No status request has gone out yet: these bytes came behind the CONNECTION message.
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(proxy_) == kStatusBytes; }));
  EXPECT_EQ(Link().ConnectionNumber(), 3);
}

TEST_F(NetworkLinkTest, EmptyDmaReplyReleasesTheWaitingRequest) {
  ASSERT_TRUE(ConnectAndRead());
  // Not a frame: the controller answers with a DMA message that carries nothing.
  const Bytes junk{0x01, 0x02, 0x03};
  ASSERT_EQ(Link().TxD(junk.data(), static_cast<std::uint32_t>(junk.size()), 5000), 1);
  ASSERT_EQ(protocol::SendReadAll(&proxy_), 1);
  // Held for the junk's 5 s time-out unless the empty reply released it.
  ASSERT_TRUE(WaitForSim(sim::Request::kReadAll, 2, 2s));
  EXPECT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeImage) == 2; }, 2s));
  EXPECT_EQ(owner_.replies.size(), 2u);  // the empty reply is announced to no one
}

TEST_F(NetworkLinkTest, ConnectionNumberChangesAcceptanceAndRereadsOnEachChange) {
  ASSERT_TRUE(ConnectAndRead());
  EXPECT_TRUE(Link().IsAccepted());
  EXPECT_EQ(SimCount(sim::Request::kReadAll), 1);

  struct Step {
    int number;
    bool accepted;
    int read_alls;  // the controller's count once the step settled
  };
  for (const Step step : {Step{5, true, 1}, Step{9, true, 1}, Step{10, false, 2}, Step{12, false, 2}}) {
    SCOPED_TRACE(step.number);
    controller_.SetConnectionNumber(step.number);
    Link().SendConnectionRequest();
    ASSERT_TRUE(WaitUntil([&] { return Link().ConnectionNumber() == step.number; }));
    EXPECT_EQ(Link().IsAccepted(), step.accepted);
    if (step.read_alls > 1) {
      ASSERT_TRUE(WaitForSim(sim::Request::kReadAll, step.read_alls));
    }
  }

  // Refused: no keep-alive (due within 3 s of acceptance), no status request, and no read-all
  // beyond the two changes.
  const sim::Stats settled = controller_.GetStats();
  EXPECT_FALSE(controller_.WaitFor(
      [&](const sim::Stats& s) {
        return s.Count(sim::Request::kKeepAlive) > settled.Count(sim::Request::kKeepAlive) ||
               s.Count(sim::Request::kStatus) > settled.Count(sim::Request::kStatus) ||
               s.Count(sim::Request::kReadAll) > 2;
      },
      3500ms));
}

TEST_F(NetworkLinkTest, AcceptedLinkKeepsAliveEveryThreeSecondsAndAsksStatusEveryTen) {
  ASSERT_TRUE(ConnectAndRead());
  ASSERT_TRUE(WaitForSim(sim::Request::kStatus, 2, 14s));
  const sim::Stats stats = controller_.GetStats();
  const auto keep_alives = TimesOf(stats, sim::Request::kKeepAlive);
  const auto statuses = TimesOf(stats, sim::Request::kStatus);
  const auto accepted_at = TimesOf(stats, sim::Request::kConnection).front();

  ASSERT_GE(keep_alives.size(), 3u);
  EXPECT_LT(Seconds(keep_alives.front() - accepted_at), 1.0);
  for (std::size_t i = 1; i < keep_alives.size(); ++i)
    EXPECT_NEAR(Seconds(keep_alives[i] - keep_alives[i - 1]), 3.0, 1.0) << "keep-alive " << i;
  // Whole seconds on the tick count: 10 s apart to within one second.
  EXPECT_LT(Seconds(statuses[0] - accepted_at), 1.0);
  EXPECT_NEAR(Seconds(statuses[1] - statuses[0]), 10.0, 1.0);
  // Every keep-alive carries the number the controller gave us.
  for (const auto& received : stats.log) {
    if (received.kind == sim::Request::kKeepAlive) {
      EXPECT_EQ(received.bytes[2], 3);
    }
  }
}

TEST_F(NetworkLinkTest, StatusBytesChangeOnlyOnTheWindowThread) {
  network_test::UdpPeer peer;
  ASSERT_EQ(proxy_.UseNetwork("127.0.0.1:" + std::to_string(peer.port())), 1);
  for (int i = 8; i < protocol::kInfoSize; ++i) proxy_.Info()[i] = static_cast<std::uint8_t>(i);
  const Bytes message = Envelope(network::DEF_ORVANE_TCPMSG_STATDATA, kStatusBytes);

  std::size_t used = 0;
  std::thread receiver([&] { used = Link().RxD(message.data(), message.size()); });
  receiver.join();
  EXPECT_EQ(used, message.size());
  EXPECT_EQ(StatusOf(proxy_), Bytes(8, 0)) << "written off the window thread";

  ASSERT_TRUE(WaitUntil([&] { return StatusOf(proxy_) == kStatusBytes; }));
  for (int i = 8; i < protocol::kInfoSize; ++i) EXPECT_EQ(proxy_.Info()[i], i);
  EXPECT_TRUE(owner_.replies.empty());  // no window message for status bytes
}

struct AddressCase {
  std::string text;
  int result;
  int port;  // the target's, when connected
};

class NetworkAddressText : public testing::TestWithParam<AddressCase> {};

TEST_P(NetworkAddressText, SplitsHostAndPort) {
  COrvaneProc proxy;
  COrvaneSock link(proxy, {});
  EXPECT_EQ(link.Connect(GetParam().text), GetParam().result);
  if (GetParam().result == 1) {
    EXPECT_EQ(ntohs(link.TargetAddress().sin_port), GetParam().port);
    EXPECT_EQ(link.GetState(), network::SockState::kTargetSet);
  } else {
    EXPECT_EQ(link.GetState(), network::SockState::kNoSocket);  // closed again
  }
}

// "127.0.0.1:" and a port padded with zeros to the given total length.
std::string PaddedAddress(std::size_t length) {
  const std::string head = "127.0.0.1:", port = "5000";
  return head + std::string(length - head.size() - port.size(), '0') + port;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NetworkAddressText,
    testing::Values(AddressCase{"127.0.0.1:5000", 1, 5000}, AddressCase{"127.0.0.1", 1, 65535},
                    AddressCase{"localhost:7", 1, 7}, AddressCase{"127.0.0.1:0", 1, 0},
                    AddressCase{PaddedAddress(255), 1, 5000}, AddressCase{PaddedAddress(256), 0, 0},
                    AddressCase{":5000", 0, 0}, AddressCase{"", 0, 0}, AddressCase{"127.0.0.1:", 0, 0},
                    AddressCase{"127.0.0.1:50a0", 0, 0}, AddressCase{"127.0.0.1:port", 0, 0},
                    AddressCase{"127.0.0.1:65536", 0, 0}, AddressCase{"127.0.0.1:-1", 0, 0},
                    AddressCase{"127.0.0.1: 5000", 0, 0}));

// Close says goodbye only to a controller that accepted us. The controller sees the next
// session's connection request after anything the closed one sent.
struct CloseCase {
  const char* name;
  int connection_number;  // -1: no connection request
  int notices;
};

class NetworkClose : public NetworkLinkTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(NetworkClose, SendsTheDisconnectNoticeOnlyWhenAccepted) {
  const CloseCase& c = GetParam();
  ASSERT_EQ(proxy_.UseNetwork(Address()), 1);
  int requests = 0;
  if (c.connection_number >= 0) {
    controller_.SetConnectionNumber(c.connection_number);
    Link().SendConnectionRequest();
    ++requests;
    ASSERT_TRUE(WaitUntil([&] { return Link().ConnectionNumber() == c.connection_number; }));
    if (c.notices > 0) {
      ASSERT_TRUE(WaitForSim(sim::Request::kReadAll, 1));
    }
  }
  Link().Close();
  Link().Close();  // a second Close has nothing to say
  EXPECT_FALSE(Link().IsAccepted());
  EXPECT_EQ(Link().ConnectionNumber(), 0);

  ASSERT_EQ(Link().Connect(Address()), 1);
  Link().SendConnectionRequest();
  ASSERT_TRUE(WaitForSim(sim::Request::kConnection, requests + 1));
  const auto stats = controller_.GetStats();
  EXPECT_EQ(stats.Count(sim::Request::kDisconnect), c.notices);
  for (const auto& received : stats.log) {
    if (received.kind == sim::Request::kDisconnect) {
      EXPECT_EQ(received.bytes, kDisconnectNotice);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkClose,
                         testing::Values(CloseCase{"Accepted", 3, 1}, CloseCase{"Refused", 12, 0},
                                         CloseCase{"NeverAsked", -1, 0}),
                         [](const testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

TEST_F(NetworkLinkTest, ConnectAndCloseRepeatedlyNeitherHangsNorLeaksState) {
  constexpr int kRounds = 50;
  int waited = 0, asked = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(proxy_.UseNetwork(Address()), 1);
    switch (round % 3) {
      case 0:  // accepted, reading or read
        Link().SendConnectionRequest();
        ASSERT_TRUE(WaitUntil([&] { return Link().IsAccepted(); }));
        ++waited;
        break;
      case 1:  // closed while the reply may be on its way
        Link().SendConnectionRequest();
        ++asked;
        break;
      default:  // never asked
        break;
    }
    if (round % 2 == 0) {
      Link().Close();
      EXPECT_FALSE(Link().IsAccepted());
    }
    // Otherwise the next UseNetwork tears the link down.
  }
  proxy_.Reset();
  EXPECT_EQ(proxy_.NetworkLink(), nullptr);
  // Every accepted round said goodbye (the last goodbyes may still be on their way to the
  // controller); a racing one may or may not have been accepted.
  EXPECT_TRUE(WaitForSim(sim::Request::kDisconnect, waited));
  EXPECT_LE(SimCount(sim::Request::kDisconnect), waited + asked);
}

// A CONNECTION message that the receive thread is still taking while Close runs must not
// leave the closed link accepted.
namespace {
class SlowStatusClient : public protocol::LinkClient {
 public:
  protocol::ParseResult RxD(const std::uint8_t*, std::size_t) override { return {}; }
  int QueueReadAllRequest() override { return 1; }
  void TakeNetworkFrame(std::vector<std::uint8_t>) override {}
  void TakeNetworkStatus(const std::array<std::uint8_t, 8>&) override {
    entered = true;
    // Holds the receive thread until Close has begun closing the socket.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (link->GetState() != network::SockState::kClosing && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  std::atomic<bool> entered{false};
  COrvaneSock* link = nullptr;
};
}  // namespace

TEST(NetworkLinkClose, MessageTakenDuringCloseLeavesNoAcceptance) {
  network_test::UdpPeer peer;
  SlowStatusClient client;
  COrvaneSock link(client, {});
  client.link = &link;
  ASSERT_EQ(link.Connect("127.0.0.1:" + std::to_string(peer.port())), 1);
  link.SendConnectionRequest();
  const auto request = peer.Receive();
  ASSERT_TRUE(request.has_value());

  Bytes datagram = Envelope(network::DEF_ORVANE_TCPMSG_STATDATA, kStatusBytes);
  const Bytes connection = ConnectionMessage(3);
  datagram.insert(datagram.end(), connection.begin(), connection.end());
  peer.SendTo(request->from, datagram);
  ASSERT_TRUE(WaitUntil([&] { return client.entered.load(); }));

  link.Close();
  EXPECT_FALSE(link.IsAccepted());
  EXPECT_EQ(link.ConnectionNumber(), 0);
}

namespace {

// The proxy's network link to a bare UDP socket that the test answers by hand, with the
// link's periods shortened so that its timed behaviour shows within a test.
class PeerLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(proxy_.UseNetwork("127.0.0.1:" + std::to_string(peer_.port())), 1);
    Link().SetPeriods(periods_);
  }
  COrvaneSock& Link() { return *proxy_.NetworkLink(); }

  // The next datagram from the link of the given type, skipping others; records where the
  // link sends from.
  std::optional<network_test::Datagram> Next(std::uint8_t type, std::chrono::milliseconds deadline = 3s) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto got = peer_.Receive(left);
      if (!got) return std::nullopt;
      link_address_ = got->from;
      if (got->bytes.size() > 1 && got->bytes[1] == type) return got;
    }
  }
  void Answer(const Bytes& bytes) { peer_.SendTo(link_address_, bytes); }
  int Notices(platform::MessageId id) const {
    return static_cast<int>(std::count(owner_.other.begin(), owner_.other.end(), id));
  }

  COrvaneSock::Periods periods_;
  network_test::UdpPeer peer_;
  sockaddr_in link_address_{};
  COrvaneProc proxy_;
  LinkOwner owner_{proxy_};
};

Bytes Dma(const Bytes& frame) {
  Bytes body{static_cast<std::uint8_t>(frame.size()), static_cast<std::uint8_t>(frame.size() >> 8)};
  body.insert(body.end(), frame.begin(), frame.end());
  return Envelope(network::DEF_ORVANE_TCPMSG_DMA, body);
}

// A reply frame F1 DC 02 <letter> <payload> <checksum> F2.
Bytes Frame(std::uint8_t letter, const Bytes& payload) {
  Bytes frame{0xF1, 0xDC, 0x02, letter};
  frame.insert(frame.end(), payload.begin(), payload.end());
  unsigned sum = 0;
  for (std::size_t i = 1; i < frame.size(); ++i) sum += frame[i];
  frame.push_back(static_cast<std::uint8_t>(sum & 0x7F));
  frame.push_back(0xF2);
  return frame;
}

}  // namespace

// A DMA header whose length no datagram can hold: the messages behind it are taken at once.
TEST_F(PeerLinkTest, DamagedDmaLengthDoesNotHoldTheMessagesBehindIt) {
  Link().SendConnectionRequest();
  ASSERT_TRUE(Next(network::kConnectionRequest));
  Bytes datagram{0xF3, 0x5A, 0xFF, 0xFF, 0x00, 0x00};
  for (const Bytes& message : {Dma(Frame('A', Bytes(8, 0x40))), Dma(Frame('d', {}))})
    datagram.insert(datagram.end(), message.begin(), message.end());
  Answer(datagram);
  ASSERT_TRUE(WaitUntil([&] { return owner_.replies.size() == 2; }, 2s));
  EXPECT_EQ(owner_.replies, (std::vector<int>{protocol::kCodeStatus, protocol::kCodeRunCommand}));
}

Bytes WriteReply(std::uint16_t address) {
  return Frame('T', {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), 5, 0, 0});
}

// A DMA request waits for the frame that answers it, not for the next DMA message: a
// read-all reply, or a write reply naming another address, leaves a write waiting.
// A write's acknowledgement answers the write in flight whatever its address bytes hold;
// another code releases nothing, and one that comes after the time-out was told, or when
// nothing waits, counts for nothing.
TEST_F(PeerLinkTest, DmaReplyReleasesOnlyTheRequestItAnswers) {
  proxy_.SetRetries(0);
  const auto first = protocol::BuildBlockWrite(0x010, Bytes{0x01}.data(), 1, 600);
  const auto second = protocol::BuildBlockWrite(0x011, Bytes{0x02}.data(), 1, 600);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *first), 1);
  ASSERT_EQ(protocol::SendRequest(&proxy_, *second), 1);
  ASSERT_TRUE(Next(network::kDmaRequest));

  Answer(Dma(Frame('C', Bytes(461, 0))));  // a read-all reply: taken, but releases no write
  EXPECT_FALSE(Next(network::kDmaRequest, 200ms));
  Answer(Dma(WriteReply(0x000)));  // names no address: answers by its code
  ASSERT_TRUE(Next(network::kDmaRequest, 300ms));

  const auto unsaved = [&] { return Notices(protocol::OrvaneUnsavedMessage()); };
  ASSERT_TRUE(WaitUntil([&] { return unsaved() == 1; }, 2s));
  EXPECT_EQ(owner_.other_w[static_cast<std::size_t>(
                std::find(owner_.other.begin(), owner_.other.end(), protocol::OrvaneUnsavedMessage()) -
                owner_.other.begin())],
            platform::WParam{0x011});
  Answer(Dma(WriteReply(0x011)));  // later than its wait
  Answer(Dma(WriteReply(0x010)));  // and with nothing waiting
  WaitUntil([] { return false; }, 200ms);
  EXPECT_EQ(owner_.Count(protocol::kCodeBlockWrite), 1);
  EXPECT_EQ(owner_.Count(protocol::kCodeImage), 1);
}

// A lost reply is asked for again, at most twice more; a run command goes once.
TEST_F(PeerLinkTest, UnansweredReadIsSentAgainAndARunCommandIsNot) {
  proxy_.SetRetries(2);
  ASSERT_EQ(protocol::SendReadAll(&proxy_), 1);
  for (int attempt = 0; attempt < 3; ++attempt) ASSERT_TRUE(Next(network::kDmaRequest, 2500ms)) << attempt;
  EXPECT_FALSE(Next(network::kDmaRequest, 1500ms));

  ASSERT_EQ(protocol::SendRunCommand(&proxy_, 0x03), 1);
  ASSERT_TRUE(Next(network::kDmaRequest));
  EXPECT_FALSE(Next(network::kDmaRequest, 1500ms));
}

// The image asked for after the acceptance is asked again until it comes: a lost reply
// must not leave the window connecting while the controller answers keep-alives.
TEST_F(PeerLinkTest, LostImageAfterAcceptanceIsAskedForAgain) {
  proxy_.SetRetries(0);
  periods_.connection_retry = 300ms;
  periods_.keep_alive = 200ms;
  Link().SetPeriods(periods_);
  Link().SendConnectionRequest();
  ASSERT_TRUE(Next(network::kConnectionRequest));
  Answer(ConnectionMessage(3));
  ASSERT_TRUE(Next(network::kDmaRequest));  // its reply is lost
  Answer(Envelope(network::DEF_KELDOR_TCPMSG_KEEPALIVE, {3}));  // the controller is there
  // After the read's 1 s wait and the hold for its stale reply; far more on a loaded
  // machine under a sanitizer.
  const auto asked_again = Next(network::kDmaRequest, 8s);
  ASSERT_TRUE(asked_again);
  EXPECT_EQ(network::DmaFrame(network::ParseEnvelope(asked_again->bytes)).front(), protocol::kFrameStart);
  Answer(Dma(Frame('C', Bytes(461, 0))));
  ASSERT_TRUE(WaitUntil([&] { return owner_.Count(protocol::kCodeImage) == 1; }, 2s));
  EXPECT_FALSE(Next(network::kDmaRequest, 1s));  // nothing more once it came
}

TEST_F(PeerLinkTest, UnansweredConnectionRequestIsRepeatedAndToldOnce) {
  periods_.connection_retry = 300ms;
  periods_.no_answer = 1500ms;
  Link().SetPeriods(periods_);
  Link().SendConnectionRequest();
  // Each request waits out its 1000 ms reply time-out before the next goes out.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Next(network::kConnectionRequest)) << "request " << i;
  // Due since the second request; a sanitizer build on a busy machine needs the room.
  ASSERT_TRUE(WaitUntil([&] { return Notices(COrvaneSock::NoAnswerMessage()) == 1; }, 6s));

  Answer(ConnectionMessage(12));  // an answer, even a refusal, ends the asking
  ASSERT_TRUE(WaitUntil([&] { return Link().ConnectionNumber() == 12; }));
  Next(network::kConnectionRequest, 300ms);  // one may have been on its way
  EXPECT_FALSE(Next(network::kConnectionRequest, 1500ms));
  EXPECT_EQ(Notices(COrvaneSock::NoAnswerMessage()), 1);
}

// Keep-alive, connection and status replies each release the queue: the write queued
// behind the request leaves as soon as the reply is in, not when the wait runs out.
TEST_F(PeerLinkTest, FixedRepliesReleaseTheQueue) {
  struct Case {
    const char* name;
    std::function<void(COrvaneSock&)> send;
    std::uint8_t request;
    Bytes reply;
  };
  const Case cases[] = {
      {"connection", [](COrvaneSock& l) { l.SendConnectionRequest(); }, network::kConnectionRequest, ConnectionMessage(12)},
      {"keep-alive", [](COrvaneSock& l) { l.SendKeepAlive(); }, network::kKeepAliveRequest,
       Envelope(network::DEF_KELDOR_TCPMSG_KEEPALIVE, {12})},
      {"status", [](COrvaneSock& l) { l.SendStatusRequest(); }, network::kStatusRequest,
       Envelope(network::DEF_ORVANE_TCPMSG_STATDATA, kStatusBytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send(Link());
    ASSERT_EQ(protocol::SendReadAll(&proxy_), 1);
    ASSERT_TRUE(Next(c.request));
    EXPECT_FALSE(Next(network::kDmaRequest, 200ms));  // held behind the request
    Answer(c.reply);
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(Next(network::kDmaRequest, 900ms));
    EXPECT_LT(std::chrono::steady_clock::now() - answered, 100ms);
    Answer(Dma({}));  // releases the read-all
    WaitUntil([] { return false; }, 50ms);
  }
}

TEST_F(PeerLinkTest, StatusDataResetsTheStatusClock) {
  periods_.status = 700ms;
  periods_.keep_alive = 60s;
  Link().SetPeriods(periods_);
  Link().SendConnectionRequest();
  ASSERT_TRUE(Next(network::kConnectionRequest));
  Answer(ConnectionMessage(3));
  // Accepted: the read-all, the first status request and a keep-alive go out, in an order
  // the link's threads decide; answer each.
  std::set<std::uint8_t> pending{network::kDmaRequest, network::kStatusRequest, network::kKeepAliveRequest};
  const auto accepted_by = std::chrono::steady_clock::now() + 3s;
  while (!pending.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(accepted_by - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const auto got = peer_.Receive(left);
    if (!got) break;
    link_address_ = got->from;
    if (got->bytes.size() < 2 || pending.erase(got->bytes[1]) == 0) continue;
    // The image itself: an empty reply would leave the link asking for it again.
    if (got->bytes[1] == network::kDmaRequest) Answer(Dma(Frame('C', Bytes(461, 0))));
    if (got->bytes[1] == network::kStatusRequest) Answer(Envelope(network::DEF_ORVANE_TCPMSG_STATDATA, kStatusBytes));
    if (got->bytes[1] == network::kKeepAliveRequest) Answer(Envelope(network::DEF_KELDOR_TCPMSG_KEEPALIVE, {3}));
  }
  ASSERT_TRUE(pending.empty()) << pending.size() << " requests did not go out";

  // Status data that comes on its own every 300 ms keeps the next request away.
  const auto until = std::chrono::steady_clock::now() + 1800ms;
  bool asked = false;
  while (!asked && std::chrono::steady_clock::now() < until) {
    Answer(Envelope(network::DEF_ORVANE_TCPMSG_STATDATA, kStatusBytes));
    asked = Next(network::kStatusRequest, 300ms).has_value();
  }
  EXPECT_FALSE(asked);
  // Once it stops, the link asks again within its period.
  EXPECT_TRUE(Next(network::kStatusRequest, 1500ms));
}

// A controller that stops answering ends an accepted link once; while it answers, the link
// stays.
TEST_F(NetworkLinkTest, SilentControllerEndsTheAcceptedLinkOnce) {
  ASSERT_EQ(proxy_.UseNetwork(Address()), 1);
  COrvaneSock::Periods periods;
  periods.keep_alive = 200ms;
  periods.silence = 900ms;
  Link().SetPeriods(periods);
  Link().SendConnectionRequest();
  ASSERT_TRUE(WaitUntil([&] { return proxy_.IsConnected() != 0; }));
  const auto lost = [&] {
    return static_cast<int>(std::count(owner_.other.begin(), owner_.other.end(), COrvaneSock::LinkLostMessage()));
  };
  EXPECT_FALSE(WaitUntil([&] { return lost() > 0; }, 1500ms));  // keep-alives answered

  controller_.SetSilent(true);
  ASSERT_TRUE(WaitUntil([&] { return lost() == 1; }, 3s));
  EXPECT_FALSE(Link().IsAccepted());
  const int keep_alives = SimCount(sim::Request::kKeepAlive);
  EXPECT_FALSE(WaitUntil([&] { return lost() > 1 || SimCount(sim::Request::kKeepAlive) > keep_alives + 1; }, 1000ms));
}

TEST_F(NetworkLinkTest, BlockWriteWithoutReplyIsToldAsUnsaved) {
  ASSERT_TRUE(ConnectAndRead());
  controller_.SetDropProbability(1);
  proxy_.Image()[protocol::kBlockPadOptions] ^= 0x01;
  ASSERT_EQ(protocol::SendImageRange(&proxy_, proxy_.Memory(), 0, protocol::kBlockPadOptions, 1), 1);
  const auto unsaved = [&] {
    return std::find(owner_.other.begin(), owner_.other.end(), protocol::OrvaneUnsavedMessage()) - owner_.other.begin();
  };
  ASSERT_TRUE(WaitUntil([&] { return unsaved() < static_cast<long>(owner_.other.size()); }, 3s));
  EXPECT_EQ(owner_.other_w[static_cast<std::size_t>(unsaved())], platform::WParam{0x10});
  EXPECT_TRUE(owner_.timeouts.empty());  // the network link reports nothing else
}
