/*
 * Drives a UDP socket wrapper over loopback through its states: no socket, created, target set,
 * and receiving once the first send has gone out. A recording subclass hooks into the receive
 * thread, wakes the waiting test through a condition variable, and leaves the received bytes in
 * the wrapper's buffer. Tests learn the wrapper's own port from a datagram the peer received and
 * then send replies there. Errors and Close lead back to earlier states, from which a new target
 * or a new socket must make it work again. Calls that might hang run under a deadline.
 */
#include "network/win_sock_wrapper.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/udp_peer.h"

namespace {

using namespace std::chrono_literals;
using network::CWinSockWrapper;
using network::SockState;
using network_test::Datagram;
using network_test::LoopbackAddress;
using network_test::UdpPeer;

using Bytes = std::vector<std::uint8_t>;

// Records what the receive thread hands over and lets the test wait for it.
class RecordingSocket : public CWinSockWrapper {
 public:
  // Close has to run here, while the overrides, mutex_ and changed_ still exist; left to the base
  // destructor, the receive thread could reach a hook whose members are already destroyed.
  ~RecordingSocket() override { Close(); }

  // Waits until the receive buffer holds at least n bytes.
  bool WaitForBytes(std::size_t n, std::chrono::milliseconds deadline = 5s) {
    std::unique_lock guard(mutex_);
    // The bytes are in the base's buffer, not under mutex_. OnReceive still takes mutex_ before it
    // notifies, so bytes stored before the hook cannot slip in unnoticed between this check and
    // the sleep.
    return changed_.wait_for(guard, deadline, [&] { return GetSize() >= n; });
  }
  bool WaitForClosed(std::chrono::milliseconds deadline = 5s) {
    std::unique_lock guard(mutex_);
    // A count is tested rather than a bare signal, so a close that happened before the wait began
    // is seen at once.
    return changed_.wait_for(guard, deadline, [&] { return closed_calls_ > 0; });
  }
  Bytes Received() const {
    Bytes bytes(GetSize());
    bytes.resize(Peek(bytes.data(), bytes.size()));
    return bytes;
  }
  std::thread::id HookThread() {
    std::lock_guard guard(mutex_);
    return hook_thread_;
  }

  std::function<void()> on_receive_extra;  // set before the first Send

 protected:
  // mutex_ is released before on_receive_extra runs, because that function may call Close, and a
  // hook entered from there would block on a mutex this thread already holds. Waiters are woken
  // after the extra step is done.
  void OnReceive() override {
    {
      std::lock_guard guard(mutex_);
      hook_thread_ = std::this_thread::get_id();
    }
    if (on_receive_extra) on_receive_extra();
    changed_.notify_all();
  }
  void OnClosed(bool) override {
    {
      std::lock_guard guard(mutex_);
      ++closed_calls_;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id hook_thread_;
  int closed_calls_ = 0;
};

// The socket's own local address, learnt from the peer's view of a datagram it sent.
sockaddr_in WrapperAddressSeenBy(CWinSockWrapper& wrapper, const UdpPeer& peer) {
  // The target must already be the peer. This send also starts receiving, so replies to the
  // returned address can be taken in.
  const Bytes hello{0xF3};
  EXPECT_EQ(wrapper.Send(hello.data(), 1), 1);
  const auto datagram = peer.Receive();
  EXPECT_TRUE(datagram.has_value());
  return datagram ? datagram->from : sockaddr_in{};
}

// Runs fn on another thread; a hang fails the whole run instead of stalling it.
void RunWithDeadline(const std::function<void()>& fn, const char* what) {
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(10s) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not return within 10 s\n", what);
    // Returning is no way out: the future from std::async waits in its destructor until fn ends,
    // so a hung fn would hang here as well.
    std::abort();
  }
}

TEST(WinSockWrapper, ExchangesDatagramsWithTheTarget) {
  UdpPeer peer;
  RecordingSocket wrapper;
  ASSERT_TRUE(wrapper.CreateSocket());
  EXPECT_EQ(wrapper.GetState(), SockState::kCreated);
  ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", peer.port()));
  EXPECT_EQ(wrapper.GetState(), SockState::kTargetSet);
  EXPECT_TRUE(wrapper.IsSendReady());
  EXPECT_FALSE(wrapper.IsReceiving()) << "nothing is received before the first send";

  const Bytes request{0xF3, 0x13, 0x13, 0xF4};
  EXPECT_EQ(wrapper.Send(request.data(), 4), 4);
  EXPECT_TRUE(wrapper.IsReceiving());
  const auto got = peer.Receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->bytes, request);

  peer.SendTo(got->from, {1, 2, 3});
  peer.SendTo(got->from, {4, 5});
  ASSERT_TRUE(wrapper.WaitForBytes(5));
  // Two datagrams come out as one run of bytes in order of arrival, with no border between them.
  EXPECT_EQ(wrapper.Received(), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_NE(wrapper.HookThread(), std::this_thread::get_id());
  EXPECT_EQ(wrapper.SenderAddress().sin_port, peer.address().sin_port);
}

TEST(WinSockWrapper, ResolvesHostNames) {
  UdpPeer peer;
  RecordingSocket wrapper;
  ASSERT_TRUE(wrapper.CreateSocket());
  ASSERT_TRUE(wrapper.SetTarget("localhost", peer.port())) << wrapper.LastError();
  EXPECT_EQ(wrapper.TargetAddress().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(ntohs(wrapper.TargetAddress().sin_port), peer.port());
}

TEST(WinSockWrapper, TakesDatagramsFromTheTargetAddressOnAnyPort) {
  UdpPeer target;
  UdpPeer other_port;                  // same address, another port
  UdpPeer other_address("127.0.0.2");  // Linux routes all of 127/8 to lo
  RecordingSocket wrapper;
  ASSERT_TRUE(wrapper.CreateSocket());
  ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", target.port()));
  const sockaddr_in wrapper_address = WrapperAddressSeenBy(wrapper, target);

  // Loopback keeps the order, so once the target's datagram is in, the others were seen.
  other_address.SendTo(wrapper_address, {0xBA, 0xD2});
  other_port.SendTo(wrapper_address, {0x0D, 0xD1});
  target.SendTo(wrapper_address, {0x60, 0x0D});
  // Four bytes are two from the other port and two from the target. Had the foreign address been
  // let in, BA D2 would stand first and the comparison would fail.
  ASSERT_TRUE(wrapper.WaitForBytes(4));
  EXPECT_EQ(wrapper.Received(), (Bytes{0x0D, 0xD1, 0x60, 0x0D}));
}

TEST(WinSockWrapper, SenderFilter) {
  const sockaddr_in target = LoopbackAddress("127.0.0.1", 5000);
  // Answers to a broadcast come from the hosts' own addresses, so a filter by equal address would
  // refuse them; the last case expects this target to take a stranger on another port.
  const sockaddr_in broadcast = LoopbackAddress("255.255.255.255", 5000);
  struct Case {
    const char* what;
    sockaddr_in target;
    sockaddr_in sender;
    bool accepted;
  };
  for (const Case& c : {
           Case{"the target itself", target, LoopbackAddress("127.0.0.1", 5000), true},
           Case{"another port", target, LoopbackAddress("127.0.0.1", 5001), true},
           Case{"another address", target, LoopbackAddress("127.0.0.2", 5000), false},
           Case{"anyone, broadcast target", broadcast, LoopbackAddress("10.1.2.3", 9), true},
       }) {
    EXPECT_EQ(network::SenderAccepted(c.target, c.sender), c.accepted) << c.what;
  }
}

// Checked through the socket option alone: nothing is sent to the real network.
TEST(WinSockWrapper, BroadcastTargetSwitchesBroadcastOn) {
  CWinSockWrapper wrapper;
  ASSERT_TRUE(wrapper.CreateSocket());
  const auto broadcast_option = [&] {
    // Starts at -1 so that a failed getsockopt cannot pass for on or off.
    int on = -1;
    socklen_t size = sizeof on;
    getsockopt(wrapper.NativeHandle(), SOL_SOCKET, SO_BROADCAST, &on, &size);
    return on;
  };
  ASSERT_TRUE(wrapper.SetTarget("255.255.255.255", 65535));
  EXPECT_EQ(broadcast_option(), 1);
  ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", 65535));
  EXPECT_EQ(broadcast_option(), 0);
}

// Each step gives true only if its setup worked and the final call was refused. The refusal must
// set the error code and leave the state as the setup made it. Port 65536 has to be caught before
// it is narrowed to 16 bits, where it would become 0.
TEST(WinSockWrapper, RefusesBadUseWithItsOwnCodes) {
  const Bytes one{0x01};
  struct Case {
    const char* what;
    std::function<bool(CWinSockWrapper&)> step;  // true when the step failed as it should
    int error;
    SockState state_after;
  };
  const std::vector<Case> cases = {
      {"send before create", [&](auto& w) { return w.Send(one.data(), 1) == -1; },
       network::kSockNotReady, SockState::kNoSocket},
      {"target before create", [](auto& w) { return !w.SetTarget("127.0.0.1", 1); },
       network::kSockNoSocket, SockState::kNoSocket},
      {"create twice", [](auto& w) { return w.CreateSocket() && !w.CreateSocket(); },
       network::kSockAlreadyCreated, SockState::kCreated},
      {"port above 65535",
       [](auto& w) { return w.CreateSocket() && !w.SetTarget("127.0.0.1", 65536); },
       network::kSockInvalidArgument, SockState::kCreated},
      {"negative port", [](auto& w) { return w.CreateSocket() && !w.SetTarget("127.0.0.1", -1); },
       network::kSockInvalidArgument, SockState::kCreated},
      {"empty host", [](auto& w) { return w.CreateSocket() && !w.SetTarget("", 5000); },
       network::kSockInvalidArgument, SockState::kCreated},
      {"host text too long",
       [](auto& w) { return w.CreateSocket() && !w.SetTarget(std::string(300, 'a'), 5000); },
       network::kSockInvalidArgument, SockState::kCreated},
      // A label over 63 characters fails inside the resolver before any query is sent.
      {"name that does not resolve",
       [](auto& w) {
         return w.CreateSocket() && !w.SetTarget(std::string(64, 'a') + ".invalid", 5000);
       },
       network::kSockHostNotFound, SockState::kCreated},
      {"send before target",
       [&](auto& w) { return w.CreateSocket() && w.Send(one.data(), 1) == -1; },
       network::kSockNotReady, SockState::kCreated},
      {"send of no bytes",
       [&](auto& w) {
         return w.CreateSocket() && w.SetTarget("127.0.0.1", 9) && w.Send(one.data(), 0) == -1;
       },
       network::kSockNothingToSend, SockState::kTargetSet},
      {"send of a null pointer",
       [](auto& w) {
         return w.CreateSocket() && w.SetTarget("127.0.0.1", 9) && w.Send(nullptr, 4) == -1;
       },
       network::kSockNothingToSend, SockState::kTargetSet},
      {"send after close",
       [&](auto& w) {
         if (!w.CreateSocket() || !w.SetTarget("127.0.0.1", 9)) return false;
         w.Close();
         return w.Send(one.data(), 1) == -1;
       },
       network::kSockNotReady, SockState::kNoSocket},
  };
  for (const Case& c : cases) {
    CWinSockWrapper wrapper;
    EXPECT_TRUE(c.step(wrapper)) << c.what;
    EXPECT_EQ(wrapper.LastError(), c.error) << c.what;
    EXPECT_EQ(wrapper.GetState(), c.state_after) << c.what;
  }
}

// A receive error ends the receive thread and drops the socket back to "created";
// a new target makes it usable again and the next send restarts receiving.
TEST(WinSockWrapper, ReceiveErrorEndsReceivingUntilTheTargetIsSetAgain) {
  sockaddr_in gone{};
  {
    UdpPeer closed_soon;
    // The peer lives only in this block, so afterwards its port has no listener, and a datagram
    // sent there draws a port-unreachable answer.
    gone = closed_soon.address();
  }
  RecordingSocket wrapper;
  ASSERT_TRUE(wrapper.CreateSocket());
  // Lets an unconnected UDP socket hear the port-unreachable answer from loopback.
  const int on = 1;
  ASSERT_EQ(setsockopt(wrapper.NativeHandle(), IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", ntohs(gone.sin_port)));
  const Bytes ping{0x42};
  ASSERT_EQ(wrapper.Send(ping.data(), 1), 1);

  // The hook is awaited first because the error reaches the wrapper on the receive thread,
  // possibly after Send has already returned 1.
  ASSERT_TRUE(wrapper.WaitForClosed());
  EXPECT_EQ(wrapper.GetState(), SockState::kCreated);
  EXPECT_FALSE(wrapper.IsSendReady());
  // This has to be read before the next Send, whose refusal replaces ECONNREFUSED with the
  // wrapper's own code.
  EXPECT_EQ(wrapper.LastError(), ECONNREFUSED);
  EXPECT_EQ(wrapper.Send(ping.data(), 1), -1);
  EXPECT_EQ(wrapper.LastError(), network::kSockNotReady);

  UdpPeer peer;
  // No CreateSocket is needed, since the error left the socket in the created state.
  ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", peer.port()));
  const sockaddr_in wrapper_address = WrapperAddressSeenBy(wrapper, peer);
  peer.SendTo(wrapper_address, {7});
  EXPECT_TRUE(wrapper.WaitForBytes(1)) << "receiving did not restart";
}

TEST(WinSockWrapper, CloseEndsReceivingWithoutHanging) {
  UdpPeer peer;
  // What Close meets depends on where the receive thread stands at that moment, so repeated rounds
  // can hit different points.
  for (int round = 0; round < 30; ++round) {
    RecordingSocket wrapper;
    ASSERT_TRUE(wrapper.CreateSocket());
    ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", peer.port()));
    const sockaddr_in wrapper_address = WrapperAddressSeenBy(wrapper, peer);
    // Keep datagrams arriving while Close runs.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
      while (!stop) peer.SendTo(wrapper_address, {0x5A});
    });
    ASSERT_TRUE(wrapper.WaitForBytes(1));
    RunWithDeadline([&] { wrapper.Close(); }, "Close");
    stop = true;
    flood.join();
    EXPECT_FALSE(wrapper.IsReceiving());
    EXPECT_EQ(wrapper.GetState(), SockState::kNoSocket);
    EXPECT_EQ(wrapper.LastError(), network::kSockOk);
    // Empties the peer's queue, so the next round cannot take an old datagram for its own hello
    // and answer a closed socket's address. A wait of 0 ms ends the loop as soon as nothing is
    // queued.
    while (peer.Receive(0ms)) {
    }
  }
}

TEST(WinSockWrapper, CloseFromTheReceiveHookDoesNotWaitForItself) {
  UdpPeer peer;
  RecordingSocket wrapper;
  // Close runs on the receive thread here, so joining that thread inside Close would never end.
  wrapper.on_receive_extra = [&wrapper] { wrapper.Close(); };
  ASSERT_TRUE(wrapper.CreateSocket());
  ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", peer.port()));
  const sockaddr_in wrapper_address = WrapperAddressSeenBy(wrapper, peer);
  peer.SendTo(wrapper_address, {1});
  ASSERT_TRUE(wrapper.WaitForBytes(1));
  // Close inside the hook can return while its thread is still running, so the end has to be
  // awaited. on_receive_extra may be replaced only after that, because the receive thread reads
  // it.
  RunWithDeadline(
      [&] {
        while (wrapper.IsReceiving()) std::this_thread::yield();
      },
      "the receive thread");
  EXPECT_EQ(wrapper.GetState(), SockState::kNoSocket);
  // The socket can be made again on the caller's thread.
  wrapper.on_receive_extra = nullptr;
  ASSERT_TRUE(wrapper.CreateSocket());
  ASSERT_TRUE(wrapper.SetTarget("127.0.0.1", peer.port()));
  const sockaddr_in again = WrapperAddressSeenBy(wrapper, peer);
  peer.SendTo(again, {2});
  EXPECT_TRUE(wrapper.WaitForBytes(1));
}

}  // namespace
