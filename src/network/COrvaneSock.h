#pragma once
// The controller link over the network: UDP datagrams to one target, each protocol frame
// inside a DMA envelope. A transmit thread sends one queued message at a time and holds
// the next back until its reply or its time-out, and keeps an accepted connection alive
// with keep-alives (every 3 s) and status requests (whenever 10 s passed without one).
// The thread sleeps until a message is queued or one of those is due. A connection
// request goes out again every 3 s until the controller answers it; after 10 s without
// an answer the owner gets RWM_ORVANE__NOANSWER once. An accepted connection that hears
// nothing for 10 s is over: the owner gets RWM_ORVANE__LINKLOST once. A block write
// whose reply never comes is posted as RWM_ORVANE__UNSAVED (address, count).
// Incoming messages are parsed on the socket's receive thread; frames and status bytes
// go to the proxy, which applies them on the window thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "network/safe_buffer.h"
#include "network/win_sock_wrapper.h"
#include "platform/manual_reset_event.h"
#include "platform/message_target.h"
#include "protocol/frame.h"
#include "protocol/link_client.h"
#include "protocol/request_pacer.h"

class COrvaneSock : public network::CWinSockWrapper {
 public:
  static constexpr std::uint32_t kFixedMessageWaitMs = 1000;
  static constexpr std::uint32_t kKeepAliveSeconds = 3;
  static constexpr std::uint32_t kStatusSeconds = 10;

  // The periods the transmit thread keeps; tests shorten them.
  struct Periods {
    std::chrono::milliseconds keep_alive{kKeepAliveSeconds * 1000};
    std::chrono::milliseconds status{kStatusSeconds * 1000};
    std::chrono::milliseconds connection_retry{3000};
    std::chrono::milliseconds no_answer{10000};  // connection requests unanswered this long
    std::chrono::milliseconds silence{10000};    // an accepted link that hears nothing is over
  };

  // wParam and lParam 0.
  static platform::MessageId NoAnswerMessage();
  static platform::MessageId LinkLostMessage();

  COrvaneSock(protocol::LinkClient& proxy, platform::WindowHandle owner);
  ~COrvaneSock() override;

  // Any time; the transmit thread goes by the new periods at once.
  void SetPeriods(const Periods& periods);

  // "host" or "host:port" (network::ParseHostAddress). 1 when the link is ready to send
  // to the target, 0 when the text or the target is unusable.
  int Connect(const std::string& address);
  // Disconnect notice when accepted, queue emptied, socket closed; Connect may follow.
  void Close();

  // Wraps the frame in a DMA request and queues it. It waits for the DMA message whose
  // frame answers it (protocol::ReplyMatcher); an empty DMA message also releases it,
  // without answering it, and the owner gets RWM_ORVANE__RELEASED. A read or block write
  // whose reply does not come is sent again up to the retry count; with timeout 0 it is
  // sent once and nothing waits for it.
  int TxD(const std::uint8_t* frame, std::uint32_t length, std::uint32_t timeout_ms);
  void SetRetries(std::uint32_t retries) { retries_ = retries; }
  // At most this many connection requests (one every connection-retry period) and, once
  // accepted, one request for the image (sent 1 + retries times, as any read) before the
  // link gives up: GaveUp() then holds. 0, as in the window a user watches: asked again
  // without end.
  void SetConnectionAttempts(std::uint32_t attempts) { connection_attempts_ = attempts; }
  bool GaveUp() const { return gave_up_.load(); }
  int SendConnectionRequest();
  int SendKeepAlive();
  int SendStatusRequest();

  // Releases the message in flight when `code` is the one it waits for (not a DMA
  // request: those are released by the frame that answers them).
  bool AcknowledgeReply(std::uint32_t code);

  // One message at the front of `bytes`: 0 needs more bytes, 1 drops a byte, else the
  // length of the message taken.
  std::size_t RxD(const std::uint8_t* bytes, std::size_t size);

  const platform::WindowHandle& Owner() const { return owner_; }
  // The address text of the last Connect, as the user typed it.
  const std::string& Address() const { return address_; }
  std::uint8_t ConnectionNumber() const { return connection_number_.load(); }
  bool IsAccepted() const { return accepted_.load(); }

 protected:
  void OnReceive() override;

 private:
  struct QueuedHeader {
    std::uint32_t length;
    std::uint32_t timeout_ms;
    std::uint32_t awaited_code;
    std::uint32_t retries;
  };

  void QueueMessage(const std::vector<std::uint8_t>& message, std::uint32_t timeout_ms,
                    std::uint32_t awaited_code, std::uint32_t retries = 0);
  // True when the frame of a DMA message is to be taken: it answers the request in flight
  // (which it then releases) or is not stale by itself; false for a stale reply.
  bool TakeDmaReply(std::span<const std::uint8_t> frame);
  void Arm(const QueuedHeader& header, const std::vector<std::uint8_t>& message, bool last_attempt);
  bool SendAttempt(const QueuedHeader& header, const std::vector<std::uint8_t>& message, bool last_attempt);
  void SendWithoutWait(const std::vector<std::uint8_t>& message);
  // Waits until stale replies to an earlier frame have had time to pass.
  void HoldForStaleReplies();
  bool TakeFirstMessage(QueuedHeader& header, std::vector<std::uint8_t>& message);
  void StartThreads();
  void StopThreads();
  void TransmitLoop();
  void TimeoutLoop();
  void SendQueued(const QueuedHeader& header, const std::vector<std::uint8_t>& message);
  // After a read-all's last attempt: with limited attempts, an image still wanted is given up.
  void NoteImageUnanswered(const std::vector<std::uint8_t>& message);
  using Clock = std::chrono::steady_clock;
  // Queues what is due now; returns when the next thing falls due (max() for never).
  Clock::time_point KeepUp(Clock::time_point now, Clock::time_point& last_keep_alive);
  void OnConnection(std::uint8_t number);
  void RequestImage();

  protocol::LinkClient& proxy_;
  const platform::WindowHandle owner_;
  std::string address_;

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
  mutable std::mutex periods_lock_;
  Periods periods_;
  std::atomic<Clock::time_point> last_status_time_{};
  std::atomic<Clock::time_point> last_heard_{};
  std::atomic<std::uint32_t> reply_timeout_ms_{0};
  std::atomic<std::uint32_t> retries_{0};

  // Connection requests sent and not yet answered (transmit thread and receive thread).
  std::atomic<bool> connecting_{false};
  std::atomic<Clock::time_point> connecting_since_{};
  std::atomic<Clock::time_point> last_connection_request_{};
  std::atomic<bool> no_answer_told_{false};
  std::atomic<std::uint32_t> connection_attempts_{0};  // 0: no limit
  std::atomic<std::uint32_t> connection_requests_sent_{0};
  std::atomic<bool> gave_up_{false};

  // The image asked for after an acceptance and not yet received: asked again every
  // connection-retry period, so one lost datagram cannot leave the window connecting.
  std::atomic<bool> image_wanted_{false};
  std::atomic<Clock::time_point> last_image_request_{};

  // The request in flight and the reply-arrived event change together under this lock, so a
  // late reply to one message can never release the next.
  std::mutex await_lock_;
  protocol::RequestPacer pacer_;
};
