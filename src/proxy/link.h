#pragma once
// The link contract: what the proxy, the controller session, the window and the tool know
// of a link. The serial link (a port, or a search over every port) and the network link
// (UDP to one host) each stand behind it; only the boot-loader upload in firmware/ reaches
// the serial port itself. The links keep their own threads.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window_message.h"

namespace proxy {

enum class LinkKind { kSerial, kNetwork };

class Link {
 public:
  virtual ~Link() = default;

  virtual LinkKind Kind() const = 0;
  // Starts looking for the controller: the serial link searches every port, the network
  // link asks its host for the connection (again every few seconds until answered).
  virtual void Open() = 0;
  // Ends the search or connection; the link may not be used again.
  virtual void Close() = 0;
  // Queues a request frame: with wait 0 it goes once and nothing awaits its reply; any
  // other wait awaits `awaited_code`. 1 queued, 0 not.
  virtual int SendRequest(const std::uint8_t* frame, std::size_t n, int wait_ms, int awaited_code) = 0;
  // A link that can carry a connection (a serial port open and still there).
  virtual bool IsLive() const = 0;
  // The device path or the address text as the user typed it ("" while a search has no port).
  virtual std::string Where() const = 0;
  // How many times a read or block write is sent again before its time-out is told.
  virtual void SetRetries(std::uint32_t retries) = 0;

  // The serial search: still trying ports, and stopping it once a port has answered. The
  // network link never searches.
  virtual bool IsSearching() const { return false; }
  virtual void StopSearch() {}
  // The number the link's own notices carry in wParam (a serial port); 0 for the network.
  virtual int PortNumber() const { return 0; }

  // With a limit, Open gives up after `attempts` unanswered connection requests (and one
  // image request after the acceptance): GaveUp() then holds, and OpenLimit() bounds the
  // wait for it. Without (0, the default): asked again without end. Serial links: no-ops.
  virtual void SetOpenAttempts(std::uint32_t) {}
  virtual bool GaveUp() const { return false; }
  virtual std::chrono::milliseconds OpenLimit(std::uint32_t attempts) const = 0;
  // The controller answered the connection request with a refusal.
  virtual bool Refused() const { return false; }
  // Asks for the status bytes when the link has a request for them; false when the status
  // comes only with the controller's own replies (serial).
  virtual bool RequestStatus() { return false; }
};

// The notices a link posts to the proxy's owner window, by what they mean.
platform::MessageId PortLostNotice();     // wParam = port number: the device went away
platform::MessageId PortDeniedNotice();   // wParam = port number: the user may not open it
platform::MessageId NoAnswerNotice();     // the host has not answered for a while; the link keeps asking
platform::MessageId LinkLostNotice();     // an accepted network connection heard nothing: it is over

}  // namespace proxy
