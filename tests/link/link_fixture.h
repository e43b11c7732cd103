#pragma once
// An owner window for the proxy's links, as the main form is in the program: it records
// the replies that are announced and everything else the links tell it.
#include <vector>

#include "platform/message_target.h"
#include "proxy/COrvaneProc.h"
#include "protocol/orvane_messages.h"
#include "serial/COrvaneComm.h"

namespace testing_support {

class LinkOwner {
 public:
  explicit LinkOwner(COrvaneProc& proxy)
      : proxy_(proxy),
        target_([this](platform::MessageId m, platform::WParam w, platform::LParam l) { return Handle(m, w, l); }) {
    proxy_.SetOwnerWindow(target_.Handle());
  }
  ~LinkOwner() { proxy_.Reset(); }

  platform::MessageTarget& Target() { return target_; }
  std::vector<int> replies;   // RWM_ORVANE__RXDATA codes, in order
  std::vector<int> timeouts;  // RWM_ORVANE__RXTIMEOUT codes, in order
  std::vector<platform::MessageId> other;  // anything else that arrived
  std::vector<platform::WParam> other_w;   // and the wParam of each, in the same order

  int Count(int code) const {
    int n = 0;
    for (int r : replies) n += (r == code);
    return n;
  }

 private:
  platform::LResult Handle(platform::MessageId m, platform::WParam w, platform::LParam) {
    if (m == protocol::OrvaneRxDataMessage()) {
      replies.push_back(static_cast<int>(w));
      // The moment of connection, as the main form takes it.
      if (w == 3 && !proxy_.IsConnected()) {
        proxy_.SetConnected(1);
        if (auto* serial = proxy_.SerialLink()) serial->StopSearch();
      }
    } else if (m == protocol::OrvaneRxTimeoutMessage()) {
      timeouts.push_back(static_cast<int>(w));
    } else {
      other.push_back(m);
      other_w.push_back(w);
    }
    return 0;
  }

  COrvaneProc& proxy_;
  platform::MessageTarget target_;
};

}  // namespace testing_support
