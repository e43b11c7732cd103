#include "network/COrvaneSock.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>

#include "network/envelope.h"
#include "network/host_address.h"
#include "platform/trace.h"
#include "platform/idle_recheck.h"
#include "protocol/frame.h"
#include "protocol/orvane_messages.h"

static_assert(network::CWinSockWrapper::kReceiveSize == network::kLargestDatagram);

namespace {
platform::TraceChannel trace;

constexpr auto kTimeoutGrace = std::chrono::milliseconds(1000);

void TraceBytes(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t byte : bytes) trace.Printf(" %.2X", byte);
  trace.Printf("\n");
}

}  // namespace

platform::MessageId COrvaneSock::NoAnswerMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ORVANE__NOANSWER");
  return id;
}

platform::MessageId COrvaneSock::LinkLostMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ORVANE__LINKLOST");
  return id;
}

COrvaneSock::COrvaneSock(protocol::LinkClient& proxy, platform::WindowHandle owner)
    : proxy_(proxy), owner_(std::move(owner)) {
  NoAnswerMessage();
  LinkLostMessage();
}

COrvaneSock::~COrvaneSock() {
  Close();
  StopThreads();
}

int COrvaneSock::Connect(const std::string& address) {
  Close();
  address_ = address;
  const auto target = network::ParseHostAddress(address);
  if (!target) return 0;
  if (GetState() < network::SockState::kCreated && !CreateSocket()) {
    Close();
    return 0;
  }
  if (!SetTarget(target->host, target->port)) {
    Close();
    return 0;
  }
  StartThreads();
  run_.Set();
  return 1;
}

void COrvaneSock::Close() {
  if (accepted_.load()) {
    const auto notice = network::BuildDisconnectNotice();
    Send(notice.data(), static_cast<int>(notice.size()));
  }
  run_.Reset();
  connecting_ = false;
  // The receive thread ends first: a message it is still taking could otherwise accept
  // the closed link again or queue a request behind the cleared queue.
  CWinSockWrapper::Close();
  send_queue_.Clear();
  {
    // What the controller has shown of itself holds for one connection only.
    std::lock_guard guard(await_lock_);
    pacer_ = {};
  }
  connection_number_ = 0;
  accepted_ = false;
  image_wanted_ = false;
  gave_up_ = false;
}

void COrvaneSock::StartThreads() {
  if (threads_started_) return;
  threads_started_ = true;
  transmitter_ = std::thread([this] { TransmitLoop(); });
  timer_ = std::thread([this] { TimeoutLoop(); });
}

void COrvaneSock::StopThreads() {
  if (!threads_started_) return;
  stopping_ = true;
  run_.Set();
  queued_.Set();
  arm_.Set();
  reply_arrived_.Set();
  done_.Set();
  transmitter_.join();
  timer_.join();
  threads_started_ = false;
}

int COrvaneSock::TxD(const std::uint8_t* frame, std::uint32_t length, std::uint32_t timeout_ms) {
  const auto message = network::BuildDmaRequest({frame, length});
  if (message.empty()) return 0;
  if (trace.Printf("COrvaneSock::TxD [0x%.2X][%.3d] >>", network::kDmaRequest, static_cast<int>(message.size())))
    TraceBytes(message);
  // A frame sent with wait 0 goes once: nothing waits for it, so nothing can repeat it.
  const std::uint32_t retries = protocol::RequestPacer::RetriesFor(frame, length, timeout_ms, retries_.load());
  QueueMessage(message, timeout_ms, network::kDmaRequest, retries);
  return 1;
}

int COrvaneSock::SendConnectionRequest() {
  // Asked again every few seconds until the controller answers (KeepUp).
  const auto now = Clock::now();
  // Everything the transmit thread judges by is in place before it sees the link
  // connecting: it gives up on the time since the last request and the count.
  if (!connecting_.load()) {
    connecting_since_ = now;
    no_answer_told_ = false;
    connection_requests_sent_ = 0;
    gave_up_ = false;
  }
  last_connection_request_ = now;
  ++connection_requests_sent_;
  connecting_ = true;
  QueueMessage(network::BuildConnectionRequest(), kFixedMessageWaitMs, network::kConnectionRequest);
  return 1;
}

int COrvaneSock::SendKeepAlive() {
  QueueMessage(network::BuildKeepAlive(connection_number_.load()), kFixedMessageWaitMs, network::kKeepAliveRequest);
  return 1;
}

int COrvaneSock::SendStatusRequest() {
  QueueMessage(network::BuildStatusRequest(), kFixedMessageWaitMs, network::kStatusRequest);
  return 1;
}

void COrvaneSock::QueueMessage(const std::vector<std::uint8_t>& message, std::uint32_t timeout_ms,
                               std::uint32_t awaited_code, std::uint32_t retries) {
  const QueuedHeader header{static_cast<std::uint32_t>(message.size()), timeout_ms, awaited_code, retries};
  // Header and message in one locked step: several threads queue.
  send_queue_.Append({std::span(reinterpret_cast<const std::uint8_t*>(&header), sizeof header),
                      std::span(message)});
  queued_.Set();
}

bool COrvaneSock::TakeFirstMessage(QueuedHeader& header, std::vector<std::uint8_t>& message) {
  std::uint8_t raw[sizeof(QueuedHeader)];
  if (send_queue_.Peek(raw, sizeof raw) < sizeof raw) return false;
  std::memcpy(&header, raw, sizeof header);
  std::vector<std::uint8_t> whole(sizeof header + header.length);
  if (send_queue_.Peek(whole.data(), whole.size()) < whole.size()) return false;
  send_queue_.Consume(whole.size());
  message.assign(whole.begin() + sizeof header, whole.end());
  return true;
}

bool COrvaneSock::AcknowledgeReply(std::uint32_t code) {
  std::lock_guard guard(await_lock_);
  if (!pacer_.TakePlainReply(code)) return false;
  reply_arrived_.Set();
  return true;
}

bool COrvaneSock::TakeDmaReply(std::span<const std::uint8_t> frame) {
  std::optional<protocol::RequestEnd> released;
  bool take = false;
  {
    std::lock_guard guard(await_lock_);
    pacer_.Heard(Clock::now());
    if (frame.empty()) {
      // The controller's way of saying the frame has no reply: the request is over,
      // and nothing is confirmed by it.
      released = pacer_.Release();
      if (released) reply_arrived_.Set();
    } else {
      const std::uint32_t code =
          frame.size() > 3 && frame[0] == protocol::kFrameStart ? frame[3] - protocol::kReplyLetterOffset : 0;
      // Only a DMA request in flight has the matcher waiting; any other keeps it idle.
      const auto verdict = pacer_.TakeFrameReply(code, frame.data(), frame.size());
      if (verdict == protocol::ReplyMatcher::Verdict::kAnswers) reply_arrived_.Set();
      take = verdict != protocol::ReplyMatcher::Verdict::kStale;
      if (take && code == static_cast<std::uint32_t>(protocol::kCodeImage)) image_wanted_ = false;
    }
  }
  if (released && released->code != 0) owner_.Post(protocol::OrvaneReleasedMessage(), released->code, 0);
  return take;
}

void COrvaneSock::TransmitLoop() {
  Clock::time_point last_keep_alive{};
  for (;;) {
    if (!run_.WaitFor(platform::kIdleRecheck)) {
      if (stopping_) return;
      continue;
    }
    if (stopping_) return;
    // Reset before looking, so a message queued after the look cuts the wait short.
    queued_.Reset();
    if (stopping_) return;  // StopThreads may have set the event just before the reset
    QueuedHeader header{};
    std::vector<std::uint8_t> message;
    if (TakeFirstMessage(header, message)) {
      SendQueued(header, message);
      continue;
    }
    // Idle: sleep until a message is queued or a periodic one falls due.
    const auto now = Clock::now();
    const auto due = KeepUp(now, last_keep_alive);
    if (due == Clock::time_point::max()) {
      queued_.WaitFor(platform::kIdleRecheck);
    } else if (due > now) {
      queued_.WaitFor(std::min(std::chrono::ceil<std::chrono::milliseconds>(due - now),
                               std::chrono::duration_cast<std::chrono::milliseconds>(platform::kIdleRecheck)));
    }
  }
}

void COrvaneSock::SendQueued(const QueuedHeader& header, const std::vector<std::uint8_t>& message) {
  const bool carries_frame = header.awaited_code == network::kDmaRequest;
  if (carries_frame && header.timeout_ms == 0) {
    SendWithoutWait(message);
    return;
  }
  if (carries_frame) HoldForStaleReplies();
  for (std::uint32_t attempt = 0;; ++attempt) {
    const bool last = attempt >= header.retries;
    const bool answered = SendAttempt(header, message, last);
    if (answered || last || stopping_) break;
    trace.Printf("COrvaneSock :: no reply, sending again\n");
  }
  if (carries_frame) NoteImageUnanswered(message);
}

void COrvaneSock::NoteImageUnanswered(const std::vector<std::uint8_t>& message) {
  if (connection_attempts_.load() == 0 || !image_wanted_.load()) return;
  const auto frame = network::DmaFrame(network::ParseEnvelope(message));
  if (frame.size() <= 3 || frame[3] != protocol::kCommandReadAll) return;
  // The image's own reply clears the wish under the await lock before the attempt ends,
  // so a wish still here went unanswered.
  trace.Printf("COrvaneSock :: no image after every attempt, giving up\n");
  image_wanted_ = false;
  gave_up_ = true;
}

void COrvaneSock::SendWithoutWait(const std::vector<std::uint8_t>& message) {
  if (stopping_) return;
  if (Send(message.data(), static_cast<int>(message.size())) > 0)
    trace.Printf("SEND :: %d\n", static_cast<int>(message.size()));
  const auto frame = network::DmaFrame(network::ParseEnvelope(message));
  std::lock_guard guard(await_lock_);
  pacer_.SentWithoutWait(frame.data(), frame.size(), Clock::now());
}

void COrvaneSock::HoldForStaleReplies() {
  while (!stopping_) {
    Clock::duration left;
    {
      std::lock_guard guard(await_lock_);
      left = pacer_.HoldLeft(Clock::now());
    }
    if (left <= Clock::duration::zero()) return;
    // A message queued meanwhile ends the wait early; the loop then looks again.
    queued_.WaitFor(std::chrono::ceil<std::chrono::milliseconds>(left));
  }
}

void COrvaneSock::Arm(const QueuedHeader& header, const std::vector<std::uint8_t>& message, bool last_attempt) {
  // Armed before sending, so a reply that is quicker than this thread still counts.
  std::lock_guard guard(await_lock_);
  reply_arrived_.Reset();
  if (header.awaited_code == network::kDmaRequest) {
    const auto frame = network::DmaFrame(network::ParseEnvelope(message));
    pacer_.ArmFrame(frame.data(), frame.size(), frame.size() > 3 ? frame[3] : 0, last_attempt);
  } else {
    pacer_.ArmPlain(header.awaited_code, last_attempt);
  }
}

bool COrvaneSock::SendAttempt(const QueuedHeader& header, const std::vector<std::uint8_t>& message, bool last_attempt) {
  Arm(header, message, last_attempt);
  reply_timeout_ms_ = header.timeout_ms;
  done_.Reset();
  // StopThreads may have set done just before the reset: looking at the flag after it
  // means either its signal comes later or the stop is seen here.
  if (stopping_) return false;
  if (Send(message.data(), static_cast<int>(message.size())) > 0)
    trace.Printf("SEND :: %d\n", static_cast<int>(message.size()));
  if (header.timeout_ms > 0) {
    arm_.Set();
    done_.WaitFor(std::chrono::milliseconds(header.timeout_ms) + kTimeoutGrace);
  }
  // Answered, or released by an empty DMA message: either way it is not sent again.
  std::lock_guard guard(await_lock_);
  return !pacer_.Waiting();
}

void COrvaneSock::SetPeriods(const Periods& periods) {
  {
    std::lock_guard guard(periods_lock_);
    periods_ = periods;
  }
  queued_.Set();  // an idle transmit thread works out its next wake-up again
}

COrvaneSock::Clock::time_point COrvaneSock::KeepUp(Clock::time_point now, Clock::time_point& last_keep_alive) {
  Periods periods;
  {
    std::lock_guard guard(periods_lock_);
    periods = periods_;
  }
  if (accepted_.load()) {
    if (now - last_heard_.load() >= periods.silence) {
      // Keep-alives and a status request went unanswered: the controller is gone. The
      // link stops keeping it up; the owner ends the connection.
      if (accepted_.exchange(false)) owner_.Post(LinkLostMessage(), 0, 0);
      return Clock::time_point::max();
    }
    const bool ask_image_again = image_wanted_.load() && connection_attempts_.load() == 0;
    if (ask_image_again && now - last_image_request_.load() >= periods.connection_retry) {
      trace.Printf("COrvaneSock :: no image yet, asking again\n");
      RequestImage();
    }
    if (now - last_status_time_.load() >= periods.status) {
      last_status_time_ = now;
      SendStatusRequest();
    }
    if (now - last_keep_alive >= periods.keep_alive) {
      last_keep_alive = now;
      SendKeepAlive();
    }
    auto due = std::min({last_status_time_.load() + periods.status, last_keep_alive + periods.keep_alive,
                         last_heard_.load() + periods.silence});
    if (ask_image_again) due = std::min(due, last_image_request_.load() + periods.connection_retry);
    return due;
  }
  if (!connecting_.load()) return Clock::time_point::max();
  if (!no_answer_told_.load() && now - connecting_since_.load() >= periods.no_answer) {
    no_answer_told_ = true;
    owner_.Post(NoAnswerMessage(), 0, 0);
  }
  if (now - last_connection_request_.load() >= periods.connection_retry) {
    const std::uint32_t limit = connection_attempts_.load();
    if (limit != 0 && connection_requests_sent_.load() >= limit) {
      trace.Printf("COrvaneSock :: no answer to %u connection requests, giving up\n", limit);
      connecting_ = false;
      gave_up_ = true;
      return Clock::time_point::max();
    }
    SendConnectionRequest();
  }
  auto due = last_connection_request_.load() + periods.connection_retry;
  if (!no_answer_told_.load()) due = std::min(due, connecting_since_.load() + periods.no_answer);
  return due;
}

void COrvaneSock::TimeoutLoop() {
  // Whatever way this thread leaves, the transmit thread is not left waiting for it.
  struct DoneOnExit {
    platform::ManualResetEvent& done;
    ~DoneOnExit() { done.Set(); }
  } done_on_exit{done_};
  for (;;) {
    while (!arm_.WaitFor(platform::kIdleRecheck))
      if (stopping_) return;
    arm_.Reset();
    if (stopping_) return;
    // The queue simply moves on when the wait runs out; only an unsaved setting is told.
    const bool replied = reply_arrived_.WaitFor(std::chrono::milliseconds(reply_timeout_ms_.load()));
    if (!stopping_ && !replied) {
      std::optional<protocol::RequestEnd> end;
      {
        std::lock_guard guard(await_lock_);
        end = pacer_.Expire(Clock::now());
      }
      if (end && end->unsaved) owner_.Post(protocol::OrvaneUnsavedMessage(), end->unsaved->address, end->unsaved->count);
    }
    done_.Set();
  }
}

void COrvaneSock::OnReceive() {
  trace.Printf("COrvaneSock::OnReceive [%d]\n", static_cast<int>(GetSize()));
  for (;;) {
    const std::size_t size = GetSize();
    if (size == 0) return;
    const std::size_t used = RxD(Front(), size);
    if (used == 0) return;
    Consume(used);
  }
}

std::size_t COrvaneSock::RxD(const std::uint8_t* bytes, std::size_t size) {
  if (bytes[0] != network::kEnvelopeStart) return 1;
  const network::ParsedEnvelope message = network::ParseEnvelope({bytes, size});
  if (message.status == network::EnvelopeStatus::kIncomplete) return 0;
  if (message.status == network::EnvelopeStatus::kNotAMessage) return 1;

  last_heard_ = Clock::now();
  if (message.type != network::DEF_ORVANE_TCPMSG_DMA) AcknowledgeReply(network::ReplyCode(message.type));
  switch (message.type) {
    case network::DEF_ORVANE_TCPMSG_TRACE:
      trace.Printf("COrvaneSock::RxD [DEF_ORVANE_TCPMSG_TRACE]\n");
      break;
    case network::DEF_KELDOR_TCPMSG_KEEPALIVE:
      trace.Printf("COrvaneSock::RxD [DEF_KELDOR_TCPMSG_KEEPALIVE][%d/%d]\n", connection_number_.load(),
                   network::ConnectionNumber(message));
      break;
    case network::DEF_ORVANE_TCPMSG_CONNECTION:
      OnConnection(network::ConnectionNumber(message));
      break;
    case network::DEF_ORVANE_TCPMSG_STATDATA: {
      trace.Printf("COrvaneSock::RxD [DEF_ORVANE_TCPMSG_STATDATA]\n");
      last_status_time_ = Clock::now();
      const auto status = network::StatusBytes(message);
      std::array<std::uint8_t, 8> copy{};
      std::copy(status.begin(), status.begin() + std::min(status.size(), copy.size()), copy.begin());
      proxy_.TakeNetworkStatus(copy);
      break;
    }
    case network::DEF_ORVANE_TCPMSG_DMA: {
      const auto frame = network::DmaFrame(message);
      trace.Printf("COrvaneSock::RxD [DEF_ORVANE_TCPMSG_DMA][len=%d]\n", static_cast<int>(frame.size()));
      if (TakeDmaReply(frame)) {
        proxy_.TakeNetworkFrame(std::vector<std::uint8_t>(frame.begin(), frame.end()));
      } else if (!frame.empty()) {
        trace.Printf("COrvaneSock::RxD :: stale DMA reply [0x%.2X] dropped\n", frame.size() > 3 ? frame[3] : 0);
      }
      break;
    }
    default:
      break;
  }
  return message.used;
}

void COrvaneSock::OnConnection(std::uint8_t number) {
  trace.Printf("COrvaneSock::RxD [DEF_ORVANE_TCPMSG_CONNECTION][%d]\n", number);
  connection_number_ = number;
  connecting_ = false;
  const bool accepted = number < network::kFirstRefusedConnection;
  // Every change asks for the image again, also when the controller withdraws acceptance.
  if (accepted_.exchange(accepted) != accepted) RequestImage();
}

void COrvaneSock::RequestImage() {
  image_wanted_ = true;
  last_image_request_ = Clock::now();
  proxy_.QueueReadAllRequest();
}
