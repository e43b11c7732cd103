#include "session/controller_session.h"

#include "proxy/COrvaneProc.h"

namespace session {

State ControllerSession::CurrentState() const {
  const proxy::Link* link = proxy_.ActiveLink();
  if (link == nullptr) return State::kNoLink;
  if (proxy_.IsConnected()) return State::kConnected;
  return link->IsSearching() ? State::kSearching : State::kConnecting;
}

void ControllerSession::Search() {
  proxy_.UseSerial();
  proxy_.ActiveLink()->Open();
}

bool ControllerSession::ConnectTo(const std::string& host) {
  if (!proxy_.UseNetwork(host)) return false;
  proxy_.ActiveLink()->Open();
  return true;
}

void ControllerSession::Connected() {
  proxy_.SetConnected(1);
  if (proxy::Link* link = proxy_.ActiveLink()) link->StopSearch();
}

void ControllerSession::Drop() { proxy_.Reset(); }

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

void ControllerSession::Tell(Operation changed) {
  for (const auto& subscriber : subscribers_) subscriber(changed);
}

}  // namespace session
