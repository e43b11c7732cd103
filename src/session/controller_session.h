#pragma once
// The controller session below the widgets: which link is up and how far the connection
// has come (an explicit state), the search over the serial ports or the connection to a
// host, dropping the link, and the one-long-operation rule. The window and its pages ask
// it instead of the proxy's links. Each owner keeps its own; nothing here is global.
#include <functional>
#include <string>
#include <vector>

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

class ControllerSession {
 public:
  explicit ControllerSession(COrvaneProc& proxy) : proxy_(proxy) {}
  ControllerSession(const ControllerSession&) = delete;
  ControllerSession& operator=(const ControllerSession&) = delete;

  COrvaneProc& Proxy() const { return proxy_; }
  State CurrentState() const;

  // A new serial link that searches every port until one answers.
  void Search();
  // A new network link asking `host` ("host[:port]") for the connection; false (the link
  // then stays until Drop) when the address cannot be used.
  bool ConnectTo(const std::string& host);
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

  COrvaneProc& proxy_;
  Operation running_ = Operation::kNone;
  std::vector<std::function<void(Operation)>> subscribers_;
};

}  // namespace session
