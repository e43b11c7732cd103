#pragma once
// One serial port for a slow request/reply protocol, with three threads:
//  - the reader waits for received bytes (poll), appends them to the receive buffer and
//    sends RWM_SERIALPORT__RXDATA (port number, bytes waiting) synchronously to the owner
//    window, so the owner can parse the buffer in place while the reader waits;
//  - the transmit-queue thread sleeps until a request is queued and sends one at a time,
//    the next one as soon as the reply to the current one has been acknowledged
//    (AcknowledgeReply) or its time-out has run out;
//  - the time-out thread times the request in flight and posts RWM_SERIALPORT__RXTIMEOUT
//    (port number, awaited code) once for each request whose reply did not come, after
//    its last attempt (a request may be sent again a given number of times).
// Every wait between these threads has a limit, and a thread that leaves signals what
// the others wait on, so Close always returns.
// When the device goes away while open (adapter pulled, pseudo-terminal master closed),
// the reader stops and posts RWM_SERIALPORT__LOST (port number, 0) once.
//
// Open, Close, Write, QueueRequest, AcknowledgeReply and the setters are called from one
// thread, normally the owner window's. Close must not be called from inside the handler
// of RWM_SERIALPORT__RXDATA (it still returns, but only after a short grace period).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/message_target.h"
#include "platform/window_message.h"
#include "protocol/request_pacer.h"
#include "serial/comm_buff.h"
#include "serial/line_settings.h"

class CSerialPort {
 public:
  // Open results.
  static constexpr int kOpened = 1;
  static constexpr int kDeviceFailed = -1;     // LastError() says why: ENOENT, EACCES, EBUSY...
  static constexpr int kSettingsRefused = -2;
  static constexpr int kReaderFailed = -3;
  static constexpr int kWorkerFailed = -4;

  // A queued request starts with this header (native byte order, queue-internal).
  struct RequestHeader {
    std::uint32_t length;
    std::uint32_t timeout_ms;
    std::uint32_t awaited_code;
    std::uint32_t retries;  // times the request is sent again when its reply does not come
  };

  static platform::MessageId RxDataMessage();
  static platform::MessageId RxTimeoutMessage();
  static platform::MessageId LostMessage();

  CSerialPort();
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Settings read by Open; changing them while open takes effect at the next Open.
  void SetPortNumber(int port) { port_number_ = port; }
  int PortNumber() const { return port_number_; }
  // The device to open; empty (the default) means the device of the port number, looked
  // up in the process-wide port list.
  void SetDevicePath(std::string path) { device_path_ = std::move(path); }
  const std::string& DevicePath() const { return device_path_; }
  void SetLineSettings(const serial::LineSettings& line) { line_ = line; }
  const serial::LineSettings& LineSettings() const { return line_; }
  // Called on the time-out thread with the bytes and awaited code of each request whose
  // reply did not come, just before RWM_SERIALPORT__RXTIMEOUT is posted. Read by Open.
  using TimeoutObserver = std::function<void(const std::uint8_t* bytes, std::uint32_t n, std::uint32_t code)>;
  void SetTimeoutObserver(TimeoutObserver observer) { timeout_observer_ = std::move(observer); }
  void SetOwner(platform::WindowHandle owner) { owner_ = std::move(owner); }
  const platform::WindowHandle& Owner() const { return owner_; }

  // 1 opened, or one of the negative codes above with the port left closed. A null owner
  // keeps the one already set.
  int Open(platform::WindowHandle owner = {});
  // Always succeeds; safe on a port that was never opened. Drops DTR, restores the line
  // settings found at open and empties both buffers.
  void Close();
  bool IsOpen() const { return session_ != nullptr; }
  // True once the device went away under an open port; cleared by Close.
  bool IsLost() const;
  // errno of the last failed Open, 0 after a successful one.
  int LastError() const { return last_error_; }

  // Bytes the driver took; 0 when the port is closed or lost.
  std::uint32_t Write(const std::uint8_t* bytes, std::uint32_t n);
  // 1 queued, 0 when the port is closed or lost. The request goes out when the ones
  // before it are answered or timed out, and once stale replies to an earlier one have
  // had time to pass (protocol::ReplyMatcher); with timeout_ms 0 it is written once and
  // nothing is awaited. A request whose reply does not come is sent again up to
  // `retries` times before its time-out is told.
  int QueueRequest(const std::uint8_t* bytes, std::uint32_t n, std::uint32_t timeout_ms,
                   std::uint32_t awaited_code, std::uint32_t retries = 0);
  // Re-applies the line settings to the open port; nonzero when the driver took them.
  int ApplySettings();

  // A reply with this code arrived (reply: its frame). When it answers the request in
  // flight, the awaited code is cleared and the transmit queue released. A stale reply
  // (late or duplicated) is to be dropped; an unasked one carries its own data.
  protocol::ReplyMatcher::Verdict AcknowledgeReply(std::uint32_t code, const std::uint8_t* reply = nullptr,
                                                   std::size_t n = 0);
  std::uint32_t AwaitedCode() const;

  // Bytes received and not yet consumed; the owner examines and removes them.
  COMMBUFF& ReceiveBuffer() { return receive_; }
  const COMMBUFF& TransmitQueue() const { return transmit_; }

 private:
  struct Session;

  int OpenDevice(Session& session);
  void StartThreads(const std::shared_ptr<Session>& session);
  void StopReader(Session& session);
  void ShutDevice(Session& session);
  static std::uint32_t WriteOn(Session& session, const std::uint8_t* bytes, std::uint32_t n);

  void ReaderLoop(std::shared_ptr<Session> session);
  void TransmitLoop(std::shared_ptr<Session> session);
  void TimeoutLoop(std::shared_ptr<Session> session);
  bool NextRequest(RequestHeader& header, std::unique_ptr<std::uint8_t[]>& record);
  void Arm(Session& session, const RequestHeader& header, const std::uint8_t* bytes, bool last_attempt);
  void SendRequest(Session& session, const RequestHeader& header, const std::uint8_t* bytes);
  // Waits until stale replies to an earlier request have had time to pass.
  void HoldForStaleReplies(Session& session);
  void NoteHeard();
  // The awaited code of a request whose last wait ran out (0 when its reply beat it or
  // another attempt follows).
  std::uint32_t ClaimTimedOut();
  static void AwaitDone(Session& session, std::uint32_t timeout_ms);

  int port_number_ = 1;
  std::string device_path_;
  serial::LineSettings line_;
  TimeoutObserver timeout_observer_;
  platform::WindowHandle owner_;
  int last_error_ = 0;

  COMMBUFF receive_;
  COMMBUFF transmit_;

  // The hand-over between the reply's consumer and the transmit queue: the awaited code
  // and the reply-arrived event change together under this lock, so a late reply to an
  // earlier request can never release the next one.
  mutable std::mutex await_lock_;
  protocol::RequestPacer pacer_;

  std::shared_ptr<Session> session_;
  std::thread reader_;
  std::thread transmitter_;
  std::thread timer_;
};
