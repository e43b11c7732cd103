#pragma once
// The controller session below the widgets: which link is up and how far the connection
// has come (an explicit state), the search over the serial ports or the connection to a
// host, dropping the link, and the one-long-operation rule. The window and its pages ask
// it instead of the proxy's links. Each owner keeps its own; nothing here is global.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_target.h"

class COrvaneProc;

namespace session {

// The long operations that hold the controller while they run; one at a time.
enum class Operation { kNone, kUpload, kRestore, kFactoryReset, kExport, kProtocolFile };

enum class State {
  kNoLink,      // nothing is looked for
  kSearching,   // the serial search tries port after port
  kConnecting,  // a port or host is up and no image has been proven yet
  kConnected,   // a proven image: the controller is shown
};

// What the session tells its subscribers of the link, in the order the link told it.
struct Event {
  enum class Kind {
    kReply,       // value: the reply code of a reply taken into the image
    kTimeout,     // value: the awaited code whose reply never came
    kReleased,    // value: the code of a request let go without an answer
    kUnsaved,     // value: the controller address of a block write that got no answer
    kPortLost,    // value: the port number of a serial device that went away
    kPortDenied,  // value: the port the search may not open (only while searching)
    kNoAnswer,    // the host has not answered yet (only while connecting over the network)
    kLinkLost,    // the network connection heard nothing for too long
  };
  Kind kind;
  int value = 0;
  // The connection is over: the serial port carrying it went away, or the network link
  // was lost. The subscriber that shows it ends the connection.
  bool ends_connection = false;
};

class ControllerSession {
 public:
  // Takes the proxy's notices from here on.
  explicit ControllerSession(COrvaneProc& proxy);
  ControllerSession(const ControllerSession&) = delete;
  ControllerSession& operator=(const ControllerSession&) = delete;

  COrvaneProc& Proxy() const { return proxy_; }
  // Where the proxy and its links post their notices.
  platform::WindowHandle Notices() const { return notices_.Handle(); }
  void Subscribe(std::function<void(const Event&)> subscriber);
  State CurrentState() const;

  // A new serial link that searches every port until one answers.
  void Search();
  // A new network link asking `host` ("host[:port]") for the connection, giving up after
  // `attempts` unanswered requests (0: asked again without end); false (the link then
  // stays until Drop) when the address cannot be used.
  bool ConnectTo(const std::string& host, std::uint32_t attempts = 0);
  // The first image of the connection is proven: the search ends, the controller is shown.
  void Connected();
  // Ends the link, whatever it was doing.
  void Drop();

  Operation Running() const { return running_; }
  bool Idle() const { return running_ == Operation::kNone; }
  // `operation` holds the controller from now on (the caller has asked Idle()).
  void Begin(Operation operation);
  // Ends `operation`; false, changing nothing, when another one runs.
  bool End(Operation operation);
  // Called with the operation that began or ended.
  void SubscribeOperations(std::function<void(Operation)> subscriber);

 private:
  void Tell(Operation changed);
  void OnNotice(platform::MessageId message, platform::WParam w);
  void Tell(const Event& event);

  COrvaneProc& proxy_;
  platform::MessageTarget notices_;
  std::vector<std::function<void(const Event&)>> event_subscribers_;
  Operation running_ = Operation::kNone;
  std::vector<std::function<void(Operation)>> subscribers_;
};

}  // namespace session
