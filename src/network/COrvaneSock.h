#pragma once
// The controller link over the network: UDP datagrams to one target, each protocol frame
// inside a DMA envelope. A transmit thread sends one queued message at a time and holds
// the next back until its reply or its time-out, and keeps an accepted connection alive
// with keep-alives (every 3 s) and status requests (whenever 10 s passed without one).
// Incoming messages are parsed on the socket's receive thread; frames and status bytes
// go to the proxy, which applies them on the window thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "network/safe_buffer.h"
#include "network/win_sock_wrapper.h"
#include "platform/manual_reset_event.h"
#include "platform/message_target.h"
#include "protocol/link_client.h"

class COrvaneSock : public network::CWinSockWrapper {
 public:
  static constexpr long kDefaultPort = 65535;
  static constexpr std::size_t kMaxAddressText = 255;
  static constexpr std::uint32_t kFixedMessageWaitMs = 1000;
  static constexpr std::uint32_t kKeepAliveSeconds = 3;
  static constexpr std::uint32_t kStatusSeconds = 10;

  COrvaneSock(protocol::LinkClient& proxy, platform::WindowHandle owner);
  ~COrvaneSock() override;

  // "host" or "host:port" (split at the last colon; 65535 without one). 1 when the link
  // is ready to send to the target, 0 when the text or the target is unusable.
  int Connect(const std::string& address);
  // Disconnect notice when accepted, queue emptied, socket closed; Connect may follow.
  void Close();

  // Wraps the frame in a DMA request and queues it; its reply is the next DMA message.
  int TxD(const std::uint8_t* frame, std::uint32_t length, std::uint32_t timeout_ms);
  int SendConnectionRequest();
  int SendKeepAlive();
  int SendStatusRequest();

  // Releases the message in flight when `code` is the one it waits for.
  bool AcknowledgeReply(std::uint32_t code);

  // One message at the front of `bytes`: 0 needs more bytes, 1 drops a byte, else the
  // length of the message taken.
  std::size_t RxD(const std::uint8_t* bytes, std::size_t size);

  const platform::WindowHandle& Owner() const { return owner_; }
  std::uint8_t ConnectionNumber() const { return connection_number_.load(); }
  bool IsAccepted() const { return accepted_.load(); }

 protected:
  void OnReceive() override;

 private:
  struct QueuedHeader {
    std::uint32_t length;
    std::uint32_t timeout_ms;
    std::uint32_t awaited_code;
  };

  void QueueMessage(const std::vector<std::uint8_t>& message, std::uint32_t timeout_ms,
                    std::uint32_t awaited_code);
  bool TakeFirstMessage(QueuedHeader& header, std::vector<std::uint8_t>& message);
  void StartThreads();
  void StopThreads();
  void TransmitLoop();
  void TimeoutLoop();
  void SendQueued(const QueuedHeader& header, const std::vector<std::uint8_t>& message);
  void KeepAccepted(std::uint32_t now_seconds, std::uint32_t& last_keep_alive);
  void OnConnection(std::uint8_t number);

  protocol::LinkClient& proxy_;
  const platform::WindowHandle owner_;

  network::CSafeBuffer send_queue_;
  std::thread transmitter_;
  std::thread timer_;
  std::atomic<bool> stopping_{false};
  bool threads_started_ = false;

  platform::ManualResetEvent run_;
  platform::ManualResetEvent done_;
  platform::ManualResetEvent arm_;
  platform::ManualResetEvent reply_arrived_;
  platform::ManualResetEvent queued_;  // set by every queued message; wakes an idle transmit thread

  std::atomic<std::uint8_t> connection_number_{0};
  std::atomic<bool> accepted_{false};
  std::atomic<std::uint32_t> last_status_time_{0};
  std::atomic<std::uint32_t> reply_timeout_ms_{0};

  // The awaited code and the reply-arrived event change together under this lock, so a
  // late reply to one message can never release the next.
  std::mutex await_lock_;
  std::uint32_t awaited_code_ = 0;
};
