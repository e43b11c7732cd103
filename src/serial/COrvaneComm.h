#pragma once
// The controller link over a serial port: sends frames at once or as requests that wait
// for their reply, finds the controller by trying every port in turn with the read-all
// request, cuts received bytes into frames for the proxy's parser, and turns port
// time-outs into protocol time-outs; a block write that times out is also posted as
// RWM_ORVANE__UNSAVED. The port's own messages (received bytes, time-outs, the search
// timer) go to the proxy's message target; what the user's window is told goes to the
// notice owner. Everything here runs on that one thread.
#include <chrono>
#include <cstdint>

#include "protocol/link_client.h"
#include "serial/serial_port.h"

class COrvaneComm : public CSerialPort {
 public:
  // The owner window's timer that moves a failed search step on to the next port.
  static constexpr unsigned kSearchTimerId = 1136;
  static constexpr std::chrono::milliseconds kSearchRetry{500};
  // The read-all request's code: its time-out means "no controller on this port".
  static constexpr std::uint32_t kReadAllCode = 3;

  // Posted to the owner (wParam = port number) when the search could not open a port
  // because the user may not: on Linux that means joining the dialout group.
  static platform::MessageId PortDeniedMessage();

  COrvaneComm(protocol::LinkClient& proxy, platform::WindowHandle port_owner, platform::WindowHandle notice_owner);

  // Where RWM_ORVANE__RXDATA, RWM_ORVANE__RXTIMEOUT, RWM_ORVANE__UNSAVED and the denied
  // notice go.
  const platform::WindowHandle& Notices() const { return notices_; }

  // Queues the frame: with timeout 0 it is written once in its turn and nothing waits for
  // its reply; any other timeout awaits the reply to its command byte.
  int TxD(int timeout_ms, std::uint32_t length, const std::uint8_t* frame);
  // Queues a request: with wait 0 written once in its turn, nothing awaited; any other
  // wait awaits `awaited_code`, the request sent again as RetriesFor says.
  int SendRequest(const std::uint8_t* frame, std::uint32_t length, int wait_ms, std::uint32_t awaited_code);

  // How many times a read or block write whose reply does not come is sent again before
  // its time-out is told. The search asks each port once: it goes round again anyway.
  void SetRetries(std::uint32_t retries) { retries_ = retries; }
  std::uint32_t RetriesFor(const std::uint8_t* frame, std::uint32_t length) const;

  // One step of the port search; with `start` the search (re)starts at the first port.
  // 0 when called without `start` while no search runs.
  int SearchPort(bool start);
  bool IsSearching() const { return searching_ != 0; }
  // Also drops a pending retry, so a search started again later is not stepped by it.
  void StopSearch();

  // Parses every complete frame in the receive buffer (inside RWM_SERIALPORT__RXDATA).
  void ProcessReceived();
  // RWM_SERIALPORT__RXTIMEOUT for this port, or from the search timer. A read-all
  // time-out moves the search on; once the search has ended (the controller answered)
  // it is a late one from the search and changes nothing.
  void OnRxTimeout(std::uint32_t code);

 private:
  void RetryLater();
  void TakeReply(const protocol::ParseResult& parsed, const std::uint8_t* reply);

  protocol::LinkClient& proxy_;
  const platform::WindowHandle notices_;
  std::uint32_t searching_ = 0;
  std::uint32_t retries_ = 0;
};
