#pragma once
// The tool's connection to one controller, on the same proxy and links as the window:
// a serial device, a network host, or the first port that answers a search. Every
// operation waits on the event loop for its reply, its wait or the user's Ctrl-C.
#include <array>
#include <chrono>
#include <optional>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/console.h"
#include "network/broadcast_target.h"
#include "platform/message_target.h"
#include "protocol/frame.h"
#include "proxy/COrvaneProc.h"
#include "session/controller_session.h"

namespace cli {

struct ConnectOptions {
  std::string port;  // a device path or a port number as `orvane ports` shows it
  std::string host;  // host[:port], as the window's ip= option
  int retries = static_cast<int>(COrvaneProc::kDefaultRetries);
};

// kReleased: the controller let the request go without an answer (an empty DMA message
// over the network); it confirms nothing, a read-back decides.
enum class Ack { kAcknowledged, kReleased, kNoAnswer, kInterrupted, kNotSent };

class Session {
 public:
  explicit Session(Console& console);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects and reads the controller's image until two reads agree; an exit status
  // (kExitOk when connected).
  // Failures are told on the console.
  int Connect(const ConnectOptions& options);
  // Only opens the serial device, reading nothing (a controller left in its boot loader).
  int OpenSerialOnly(const std::string& port);

  // Reads the image and the info block again.
  Ack ReadAll();
  // Writes `count` image bytes from `offset` (inside one block) and waits for the
  // acknowledgement.
  Ack WriteRun(int offset, int count);
  // A block write of `n` bytes at a controller address with its wait.
  Ack WriteBytes(std::uint16_t address, const std::uint8_t* data, std::size_t n, int wait_ms);
  Ack RunCommand(std::uint8_t selector);
  // The controller's status bytes when they are known: over the network they are asked
  // for; on a serial line the controller sends them only by itself, so they are known
  // only once it has.
  std::optional<std::array<std::uint8_t, protocol::kInfoStatusSize>> ControllerStatus();
  Ack FactoryReset();

  COrvaneProc& Proxy() { return proxy_; }
  const protocol::ControllerMemory& Memory() { return proxy_.Memory(); }
  const std::string& Where() const { return where_; }
  bool IsSerial() const { return proxy_.OverSerial(); }
  bool PortLost() const { return lost_; }

  // Sees every reply code (timeout false) and every reported time-out (timeout true),
  // for work that follows the exchange itself, such as a restore.
  void SetReplyObserver(std::function<void(int code, bool timeout)> observer) { observer_ = std::move(observer); }

  // Who answers a connection request sent to a broadcast address (addresses in host byte
  // order). Tests give the answers instead of asking the network.
  using BroadcastFinder = std::function<network::BroadcastFind(std::uint32_t address, std::uint16_t port)>;
  void SetBroadcastFinder(BroadcastFinder finder) { broadcast_finder_ = std::move(finder); }

  void Close();

 private:
  void OnEvent(const session::Event& event);
  Ack SendAndAwait(const protocol::Request& request);
  // How long a request with this wait may take, its repeats included.
  std::chrono::milliseconds ReplyLimit(const protocol::Request& request) const;
  int ResolvePort(const std::string& text, std::string& device, int& number);
  int OpenSerial(const std::string& device, int number, bool read);
  int OpenNetwork(const std::string& host);
  // A broadcast address is only asked who is there; the one controller that answered is used.
  int OpenBroadcast(const std::string& host, std::uint32_t broadcast);
  int Search();
  // The image just read counts only when a second read agrees (or two of three do).
  int ProveImage();

  Console& console_;
  COrvaneProc proxy_;
  session::ControllerSession controller_{proxy_};  // after the proxy: it takes its notices
  std::string where_;
  int replies_[256] = {};
  int timeouts_[256] = {};
  int released_[256] = {};
  bool lost_ = false;
  std::function<void(int, bool)> observer_;
  BroadcastFinder broadcast_finder_;
};

// Waits this much longer than a request's own wait before giving up on it: the network
// link reports no time-outs, and a serial time-out arrives just after the wait.
inline constexpr int kReplyMarginMs = 1500;

}  // namespace cli
