/*
 * Turns messages arriving at one notice target into events for subscribers, and records which long
 * operation holds the controller. The proxy is given that target's handle, OnNotice maps the
 * messages it knows to events, some only in a fitting link state, and Tell passes them on in
 * subscription order. CurrentState stores nothing but asks the proxy and its active link afresh.
 */
#include "session/controller_session.h"

#include "protocol/orvane_messages.h"
#include "proxy/COrvaneProc.h"

namespace session {

ControllerSession::ControllerSession(COrvaneProc& proxy)
    : proxy_(proxy), notices_([this](platform::MessageId message, platform::WParam w, platform::LParam) {
        OnNotice(message, w);
        return platform::LResult{0};
      }) {
  // Comes last, so the subscriber lists are already constructed when the proxy learns where to
  // post.
  proxy_.SetOwnerWindow(notices_.Handle());
}

void ControllerSession::Subscribe(std::function<void(const Event&)> subscriber) {
  event_subscribers_.push_back(std::move(subscriber));
}

void ControllerSession::Tell(const Event& event) {
  // A subscriber may subscribe another one while it is told.
  for (std::size_t i = 0; i < event_subscribers_.size(); ++i) event_subscribers_[i](event);
}

void ControllerSession::OnNotice(platform::MessageId message, platform::WParam w) {
  using Kind = Event::Kind;
  const int value = static_cast<int>(w);
  // The branches below read link only before they call Tell, since a subscriber may drop or
  // replace the link.
  const proxy::Link* link = proxy_.ActiveLink();
  if (message == protocol::OrvaneRxDataMessage()) {
    Tell({Kind::kReply, value});
  } else if (message == protocol::OrvaneRxTimeoutMessage()) {
    Tell({Kind::kTimeout, value});
  } else if (message == protocol::OrvaneReleasedMessage()) {
    Tell({Kind::kReleased, value});
  } else if (message == protocol::OrvaneUnsavedMessage()) {
    if (link != nullptr) Tell({Kind::kUnsaved, value});
    // The network link tells no time-outs: a write it gave up on is told as one too.
    if (proxy_.OverNetwork()) Tell({Kind::kTimeout, protocol::kCodeBlockWrite});
  } else if (message == proxy::PortLostNotice()) {
    // A port lost while the search tries it times out like any silent port.
    const bool carried = proxy_.OverSerial() && proxy_.IsConnected() && link->PortNumber() == value;
    // If port 3 carries the connection, losing port 3 ends it, while losing port 4 is told with
    // ends_connection false.
    Tell({Kind::kPortLost, value, carried});
  } else if (message == proxy::PortDeniedNotice()) {
    if (link != nullptr && link->IsSearching()) Tell({Kind::kPortDenied, value});
  } else if (message == proxy::NoAnswerNotice()) {
    if (proxy_.OverNetwork() && !proxy_.IsConnected()) Tell({Kind::kNoAnswer, 0});
  } else if (message == proxy::LinkLostNotice()) {
    if (proxy_.OverNetwork()) Tell({Kind::kLinkLost, 0, true});
  }
}

State ControllerSession::CurrentState() const {
  const proxy::Link* link = proxy_.ActiveLink();
  if (link == nullptr) return State::kNoLink;
  // Asked before IsSearching, so a proven connection outranks a search not yet stopped, as between
  // the two steps of Connected.
  if (proxy_.IsConnected()) return State::kConnected;
  return link->IsSearching() ? State::kSearching : State::kConnecting;
}

void ControllerSession::Search() {
  proxy_.UseSerial();
  proxy_.ActiveLink()->Open();
}

bool ControllerSession::ConnectTo(const std::string& host, std::uint32_t attempts) {
  if (!proxy_.UseNetwork(host)) return false;
  proxy_.ActiveLink()->SetOpenAttempts(attempts);
  proxy_.ActiveLink()->Open();
  return true;
}

void ControllerSession::Connected() {
  proxy_.SetConnected(true);
  if (proxy::Link* link = proxy_.ActiveLink()) link->StopSearch();
}

void ControllerSession::Drop() { proxy_.Reset(); }

// Subscribers get the same value at both ends and tell them apart by Running(): an upload is told
// as kUpload with Running() at kUpload here, and at kNone from End.
void ControllerSession::Begin(Operation operation) {
  running_ = operation;
  Tell(operation);
}

bool ControllerSession::End(Operation operation) {
  if (running_ != operation) return false;
  running_ = Operation::kNone;
  Tell(operation);
  return true;
}

void ControllerSession::SubscribeOperations(std::function<void(Operation)> subscriber) {
  subscribers_.push_back(std::move(subscriber));
}

// A subscriber must not call SubscribeOperations from here, since adding to the vector can
// invalidate the loop's iterators.
void ControllerSession::Tell(Operation changed) {
  for (const auto& subscriber : subscribers_) subscriber(changed);
}

}  // namespace session
