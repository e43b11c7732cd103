#pragma once
// The controller proxy: owns the link (serial or network, never both), holds the connected
// controller's settings image and info block (the pages reach them through the document),
// hands each request to the link and turns each accepted reply into an acknowledgement and
// a window message. The application owns one and passes it by reference.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_target.h"
#include "protocol/frame.h"
#include "protocol/link_client.h"
#include "protocol/settings_image.h"
#include "proxy/link.h"

class COrvaneComm;
class COrvaneSock;

class COrvaneProc : public protocol::FrameSender, public protocol::LinkClient {
 public:
  static constexpr std::uint32_t kDefaultRetries = 2;

  COrvaneProc();
  ~COrvaneProc() override;
  COrvaneProc(const COrvaneProc&) = delete;
  COrvaneProc& operator=(const COrvaneProc&) = delete;

  // Tears the link down and clears the connected flag, the image and the info block.
  void Reset();
  // Reset, then a serial link reporting to the owner window; the port search opens ports.
  int UseSerial();
  // Reset, then a network link connected to "host[:port]"; 1 connected, 0 failed (the
  // link then stays until the next reset).
  int UseNetwork(const std::string& host);

  // The frame builders' way to the link (protocol::SendReadAll and friends).
  int SendFrame(const std::uint8_t* frame, std::size_t length, int wait_ms, int awaited_code) override;

  // Releases the serial link's waiting request when `code` is the one it waits for (the
  // network link matches its replies itself).
  void Acknowledge(int code);
  // How many times the links send a read or block write again when its reply does not
  // come, before the failure is told; run commands and factory resets go once. Default 2.
  void SetRetries(std::uint32_t retries);
  std::uint32_t Retries() const { return retries_; }
  // Posts RWM_ORVANE__RXDATA (code, 0) to the link's owner window.
  void Announce(int code);
  // The DMA entry: one frame from a network message, parsed and announced (the link has
  // already matched it to the request it answers).
  void TakeReplyFromNetwork(const std::uint8_t* frame, std::size_t length);

  // Received serial bytes go to the frame parser; while claimed (a firmware upload) they go
  // to `sink` instead, unparsed and in order. An empty sink gives them back to the parser.
  using ByteSink = std::function<void(const std::uint8_t* bytes, std::size_t n)>;
  void ClaimSerialBytes(ByteSink sink) { byte_sink_ = std::move(sink); }

  protocol::ControllerMemory& Memory() { return memory_; }
  std::uint8_t* Image() { return memory_.image; }
  std::uint8_t* Info() { return memory_.info; }

  bool IsConnected() const { return connected_; }
  // How many status messages the network link has handed over since the last reset.
  int NetworkStatusReceipts() const { return network_status_receipts_; }
  void SetConnected(bool connected) { connected_ = connected; }

  void SetOwnerWindow(platform::WindowHandle owner) { owner_ = std::move(owner); }
  const platform::WindowHandle& OwnerWindow() const { return owner_; }

  // A link that can carry a connection: a network link, or a serial link whose port is
  // open and still there. A reply that arrives without one is stale.
  bool HasLiveLink() const;

  // The link in use, through the link contract; null without one.
  proxy::Link* ActiveLink() const { return link_.get(); }
  bool OverSerial() const { return link_ && link_->Kind() == proxy::LinkKind::kSerial; }
  bool OverNetwork() const { return link_ && link_->Kind() == proxy::LinkKind::kNetwork; }
  // Serial: a port opened by path (number: what its notices carry) instead of the search;
  // false when it could not be opened (SerialOpenError says why).
  bool OpenSerialDevice(const std::string& device, int number);
  // errno of the serial link's last failed open.
  int SerialOpenError() const;

  // The concrete links, for the boot-loader upload (it writes the port itself) and the
  // links' own tests.
  COrvaneComm* SerialLink() const { return serial_.get(); }
  COrvaneSock* NetworkLink() const { return network_.get(); }

  // LinkClient
  protocol::ParseResult RxD(const std::uint8_t* buffer, std::size_t count) override;
  int QueueReadAllRequest() override;
  void TakeNetworkFrame(std::vector<std::uint8_t> frame) override;
  void TakeNetworkStatus(const std::array<std::uint8_t, 8>& status) override;

 private:
  struct NetworkDelivery {
    bool is_status;
    std::vector<std::uint8_t> bytes;
  };

  void Teardown();
  void DeliverNetworkInbox();
  // The serial link's own messages, on the proxy's target: data and time-outs for the
  // link's port go to the link, the search timer becomes a read-all time-out, and a lost
  // device is passed on to the owner window.
  void OnSerialLinkMessage(platform::MessageId message, platform::WParam w, platform::LParam l);
  void HandOverReceivedBytes();

  std::unique_ptr<platform::MessageTarget> serial_target_;
  std::unique_ptr<COrvaneComm> serial_;
  ByteSink byte_sink_;
  std::unique_ptr<COrvaneSock> network_;
  std::unique_ptr<proxy::Link> link_;  // the contract over whichever of the two exists
  bool connected_ = false;
  std::uint32_t retries_ = kDefaultRetries;
  int network_status_receipts_ = 0;
  protocol::ControllerMemory memory_{};
  platform::WindowHandle owner_;

  // Network replies cross from the receive thread to the window thread here, so the
  // image and the info block are only ever written on the window thread.
  std::mutex inbox_lock_;
  std::deque<NetworkDelivery> inbox_;
  std::unique_ptr<platform::MessageTarget> inbox_target_;
  platform::WindowHandle inbox_handle_;
};
