#include "serial/COrvaneComm.h"

#include "platform/trace.h"
#include "protocol/frame.h"
#include "protocol/orvane_messages.h"
#include "protocol/request_pacer.h"
#include "serial/frame_cutter.h"
#include "serial/open_error.h"
#include "serial/port_discovery.h"

namespace {
platform::TraceChannel trace;

// Frames are at least 4 bytes long before they carry a command byte.
constexpr std::uint32_t kCommandByteIndex = 3;
}  // namespace

platform::MessageId COrvaneComm::PortDeniedMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_SERIALPORT__DENIED");
  return id;
}

COrvaneComm::COrvaneComm(protocol::LinkClient& proxy, platform::WindowHandle port_owner,
                         platform::WindowHandle notice_owner)
    : proxy_(proxy), notices_(std::move(notice_owner)) {
  SetOwner(std::move(port_owner));
  // Runs on the port's time-out thread: it keeps its own copy of the handle.
  SetTimeoutObserver([owner = notices_](const std::uint8_t* bytes, std::uint32_t n, std::uint32_t) {
    if (const auto target = protocol::BlockWriteTarget(bytes, n))
      owner.Post(protocol::OrvaneUnsavedMessage(), target->address, target->count);
  });
}

int COrvaneComm::TxD(int timeout_ms, std::uint32_t length, const std::uint8_t* frame) {
  if (length <= kCommandByteIndex) return 0;
  const std::uint8_t command = frame[kCommandByteIndex];
  if (trace.Printf("COrvaneComm::TxD [0x%.2X][%.3d] >>", command, static_cast<int>(length))) {
    for (std::uint32_t i = 0; i < length; ++i) trace.Printf(" %.2X", frame[i]);
    trace.Printf("\n");
  }
  return SendRequest(frame, length, timeout_ms, command);
}

int COrvaneComm::SendRequest(const std::uint8_t* frame, std::uint32_t length, int wait_ms, std::uint32_t awaited_code) {
  // A wait of 0 goes through the queue too, in its turn: it is written once and its
  // reply, should one come, cannot pass for the answer to the request after it.
  if (wait_ms <= 0) return QueueRequest(frame, length, 0, 0);
  return QueueRequest(frame, length, static_cast<std::uint32_t>(wait_ms), awaited_code, RetriesFor(frame, length));
}

std::uint32_t COrvaneComm::RetriesFor(const std::uint8_t* frame, std::uint32_t length) const {
  return protocol::RequestPacer::RetriesFor(frame, length, protocol::kRequestWaitMs, searching_ ? 0 : retries_);
}

int COrvaneComm::SearchPort(bool start) {
  if (start) {
    searching_ = 1;
  } else if (!searching_) {
    return 0;
  }
  const int port = serial::NextPort(start);
  if (port == 0) {
    RetryLater();
    return 1;
  }
  SetPortNumber(port);
  SetDevicePath({});
  SetLineSettings(serial::LineSettings{});  // 9600 baud, 8 data bits, no parity, 1 stop bit
  const int opened = Open();
  if (opened == kOpened && proxy_.QueueReadAllRequest()) return 1;
  if (opened == kDeviceFailed && serial::ClassifyOpenError(LastError()) == serial::OpenFailure::kNoPermission)
    notices_.Post(PortDeniedMessage(), static_cast<platform::WParam>(port), 0);
  RetryLater();
  return 1;
}

void COrvaneComm::StopSearch() {
  searching_ = 0;
  Owner().KillTimer(kSearchTimerId);
}

void COrvaneComm::RetryLater() { Owner().SetTimer(kSearchTimerId, kSearchRetry); }

void COrvaneComm::ProcessReceived() {
  COMMBUFF& buffer = ReceiveBuffer();
  // The reader waits in its send while this runs, so the buffer holds still.
  if (buffer.GetSize() == 0) return;
  // Each reply is judged before it is stored: a stale one must not reach the image.
  const serial::CutResult cut = serial::CutReplies(
      buffer.Front(), buffer.GetSize(), protocol::RecogniseFrame,
      [this](const protocol::ParseResult& parsed, const std::uint8_t* reply) {
        TakeReply(parsed, reply);
        return true;
      });
  buffer.Consume(static_cast<std::uint32_t>(cut.used));
}

void COrvaneComm::TakeReply(const protocol::ParseResult& parsed, const std::uint8_t* reply) {
  const auto code = static_cast<std::uint32_t>(parsed.reply_code);
  // A late or duplicated answer to a request that no longer waits must not pass for the
  // answer to the one that does, nor change the image.
  if (code != 0 && AcknowledgeReply(code, reply, parsed.result) == protocol::ReplyMatcher::Verdict::kStale) {
    trace.Printf("COrvaneComm::ProcessReceived :: stale reply [0x%.2X] dropped\n", parsed.reply_code);
    return;
  }
  proxy_.RxD(reply, parsed.result);
  if (code != 0) notices_.Post(protocol::OrvaneRxDataMessage(), static_cast<platform::WParam>(parsed.reply_code), 0);
}

void COrvaneComm::OnRxTimeout(std::uint32_t code) {
  trace.Printf("COrvaneComm::OnRxTimeout :: [0x%.8X]\n", code);
  if (code == kReadAllCode) {
    // Only the search sends read-all requests. Once it has ended, the port carries the
    // connection, and a time-out of its last read-all must not close it.
    if (!searching_) return;
    Close();
    SearchPort(false);
  } else if (code != 0) {
    notices_.Post(protocol::OrvaneRxTimeoutMessage(), code, 0);
  }
}
