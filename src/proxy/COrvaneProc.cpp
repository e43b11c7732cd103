#include "proxy/COrvaneProc.h"

#include <cstring>

#include "network/COrvaneSock.h"
#include "protocol/orvane_messages.h"
#include "proxy/network_link.h"
#include "proxy/serial_link.h"
#include "serial/COrvaneComm.h"
#include "serial/line_settings.h"

namespace {

platform::MessageId NetworkInboxMessage() {
  static const platform::MessageId id = platform::RegisterWindowMessage("RWM_ORVANE__NETINBOX");
  return id;
}

constexpr std::size_t kStatusBytes = 8;
}  // namespace

COrvaneProc::COrvaneProc() = default;

COrvaneProc::~COrvaneProc() { Teardown(); }

void COrvaneProc::Reset() {
  Teardown();
  connected_ = false;
  network_status_receipts_ = 0;
  memory_ = {};
}

void COrvaneProc::Teardown() {
  connected_ = false;
  if (serial_) {
    serial_->StopSearch();
    serial_->Close();
    serial_.reset();
  }
  serial_target_.reset();  // with whatever the old port posted to it
  if (network_) {
    network_->Close();
    network_.reset();  // joins its threads: nothing hands over after this
  }
  // Last: until the links' threads have ended, the network's receive thread may still ask
  // for the image through it.
  link_.reset();
  inbox_target_.reset();
  inbox_handle_ = {};
  {
    std::lock_guard guard(inbox_lock_);
    inbox_.clear();
  }
  // What the old link posted and the owner has not taken yet is stale: a reply or a
  // time-out of it must not act on the next link (a port number can come back).
  for (const platform::MessageId message :
       {protocol::OrvaneRxDataMessage(), protocol::OrvaneRxTimeoutMessage(), protocol::OrvaneUnsavedMessage(),
        protocol::OrvaneReleasedMessage(),
        CSerialPort::RxTimeoutMessage(), CSerialPort::LostMessage(), COrvaneComm::PortDeniedMessage(),
        COrvaneSock::NoAnswerMessage(), COrvaneSock::LinkLostMessage()}) {
    owner_.DiscardPosted(message);
  }
}

bool COrvaneProc::HasLiveLink() const { return link_ && link_->IsLive(); }

int COrvaneProc::UseSerial() {
  Reset();
  serial_target_ = std::make_unique<platform::MessageTarget>(
      [this](platform::MessageId message, platform::WParam w, platform::LParam l) -> platform::LResult {
        OnSerialLinkMessage(message, w, l);
        return 0;
      });
  serial_ = std::make_unique<COrvaneComm>(*this, serial_target_->Handle(), owner_);
  serial_->SetRetries(retries_);
  link_ = std::make_unique<proxy::SerialLink>(*serial_);
  return 1;
}

bool COrvaneProc::OpenSerialDevice(const std::string& device, int number) {
  UseSerial();
  serial_->SetPortNumber(number);
  serial_->SetDevicePath(device);
  serial_->SetLineSettings(serial::LineSettings{});
  return serial_->Open() == CSerialPort::kOpened;
}

int COrvaneProc::SerialOpenError() const { return serial_ ? serial_->LastError() : 0; }

int COrvaneProc::UseNetwork(const std::string& host) {
  Reset();
  inbox_target_ = std::make_unique<platform::MessageTarget>(
      [this](platform::MessageId message, platform::WParam, platform::LParam) -> platform::LResult {
        if (message == NetworkInboxMessage()) DeliverNetworkInbox();
        return 0;
      });
  inbox_handle_ = inbox_target_->Handle();
  network_ = std::make_unique<COrvaneSock>(*this, owner_);
  network_->SetRetries(retries_);
  link_ = std::make_unique<proxy::NetworkLink>(*network_);
  return network_->Connect(host);
}

int COrvaneProc::SendFrame(const std::uint8_t* frame, std::size_t length, int wait_ms, int awaited_code) {
  return link_ ? link_->SendRequest(frame, length, wait_ms, awaited_code) : 0;
}

void COrvaneProc::Acknowledge(int code) {
  // The network link matches each reply to its request itself, on its receive thread.
  if (serial_) serial_->AcknowledgeReply(static_cast<std::uint32_t>(code));
}

void COrvaneProc::SetRetries(std::uint32_t retries) {
  retries_ = retries;
  if (link_) link_->SetRetries(retries);
}

void COrvaneProc::Announce(int code) {
  const platform::WindowHandle* owner = nullptr;
  if (serial_) {
    owner = &serial_->Notices();
  } else if (network_) {
    owner = &network_->Owner();
  }
  if (owner && !owner->IsNull())
    owner->Post(protocol::OrvaneRxDataMessage(), static_cast<platform::WParam>(code), 0);
}

protocol::ParseResult COrvaneProc::RxD(const std::uint8_t* buffer, std::size_t count) {
  return protocol::ParseFrame(buffer, count, memory_);
}

int COrvaneProc::QueueReadAllRequest() { return protocol::SendReadAll(this); }

void COrvaneProc::TakeReplyFromNetwork(const std::uint8_t* frame, std::size_t length) {
  if (length == 0 || frame[0] != protocol::kFrameStart) return;
  const protocol::ParseResult parsed = RxD(frame, length);
  if (parsed.result > 1 && parsed.reply_code != 0) Announce(parsed.reply_code);
}

void COrvaneProc::TakeNetworkFrame(std::vector<std::uint8_t> frame) {
  {
    std::lock_guard guard(inbox_lock_);
    inbox_.push_back({false, std::move(frame)});
  }
  inbox_handle_.Post(NetworkInboxMessage(), 0, 0);
}

void COrvaneProc::TakeNetworkStatus(const std::array<std::uint8_t, 8>& status) {
  {
    std::lock_guard guard(inbox_lock_);
    inbox_.push_back({true, std::vector<std::uint8_t>(status.begin(), status.end())});
  }
  inbox_handle_.Post(NetworkInboxMessage(), 0, 0);
}

void COrvaneProc::DeliverNetworkInbox() {
  for (;;) {
    NetworkDelivery delivery;
    {
      std::lock_guard guard(inbox_lock_);
      if (inbox_.empty()) return;
      delivery = std::move(inbox_.front());
      inbox_.pop_front();
    }
    if (!delivery.is_status) {
      TakeReplyFromNetwork(delivery.bytes.data(), delivery.bytes.size());
      continue;
    }
    ++network_status_receipts_;
    if (std::memcmp(memory_.info, delivery.bytes.data(), kStatusBytes) != 0)
      std::memcpy(memory_.info, delivery.bytes.data(), kStatusBytes);
  }
}

void COrvaneProc::OnSerialLinkMessage(platform::MessageId message, platform::WParam w, platform::LParam l) {
  if (!serial_) return;
  const bool from_port = w != 0 && w == static_cast<platform::WParam>(serial_->PortNumber());
  if (message == CSerialPort::RxDataMessage()) {
    if (from_port) HandOverReceivedBytes();
    return;
  }
  if (message == CSerialPort::LostMessage()) {
    owner_.Post(message, w, l);  // the owner ends the connection
    return;
  }
  if (message == CSerialPort::RxTimeoutMessage()) {
    // A read-all reply that comes after its time-out was claimed is stale and dropped by
    // the link, so the search never connects on a port it is about to close.
    if (w == 0 || from_port) serial_->OnRxTimeout(static_cast<std::uint32_t>(l));
    return;
  }
  if (message == platform::kTimerMessage && w == COrvaneComm::kSearchTimerId) {
    // A port that failed to open is left like one whose read-all request timed out.
    serial_->Owner().KillTimer(COrvaneComm::kSearchTimerId);
    serial_->Owner().Post(CSerialPort::RxTimeoutMessage(), 0, COrvaneComm::kReadAllCode);
  }
}

void COrvaneProc::HandOverReceivedBytes() {
  if (!byte_sink_) {
    serial_->ProcessReceived();
    return;
  }
  // Copied out first: the sink may let go of the bytes (and of itself) as it takes them.
  COMMBUFF& buffer = serial_->ReceiveBuffer();
  std::vector<std::uint8_t> bytes(buffer.GetSize());
  if (bytes.empty()) return;
  buffer.Take(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  const ByteSink sink = byte_sink_;
  sink(bytes.data(), bytes.size());
}
