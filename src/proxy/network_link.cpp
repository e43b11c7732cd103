/*
 * Passes the link contract on to a borrowed socket object, which keeps all connection state. Only
 * the request wait, the open limit and the refusal test are worked out here.
 */
#include "proxy/network_link.h"

#include "network/COrvaneSock.h"
#include "network/envelope.h"
#include "protocol/frame.h"

namespace proxy {

void NetworkLink::Open() { sock_.SendConnectionRequest(); }
void NetworkLink::Close() { sock_.Close(); }

// The awaited code is ignored, since the socket side matches replies itself. A negative wait
// becomes 0; cast to unsigned, -1 would turn into a wait of 4294967295 ms.
int NetworkLink::SendRequest(const std::uint8_t* frame, std::size_t n, int wait_ms, int) {
  return sock_.TxD(frame, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(wait_ms < 0 ? 0 : wait_ms));
}

std::string NetworkLink::Where() const { return sock_.Address(); }
void NetworkLink::SetRetries(std::uint32_t retries) { sock_.SetRetries(retries); }
void NetworkLink::SetOpenAttempts(std::uint32_t attempts) { sock_.SetConnectionAttempts(attempts); }
bool NetworkLink::GaveUp() const { return sock_.GaveUp(); }

std::chrono::milliseconds NetworkLink::OpenLimit(std::uint32_t attempts) const {
  // Only a backstop: the link's give-up ends the wait. Each attempt is a connection
  // request's period and the image read behind it.
  const auto per_attempt =
      COrvaneSock::Periods{}.connection_retry + std::chrono::milliseconds(2 * protocol::kRequestWaitMs);
  return std::chrono::duration_cast<std::chrono::milliseconds>(attempts * per_attempt);
}

// A number in the refusal range counts as a refusal only while the connection is not accepted.
bool NetworkLink::Refused() const {
  return sock_.ConnectionNumber() >= network::kFirstRefusedConnection && !sock_.IsAccepted();
}

bool NetworkLink::RequestStatus() { return sock_.SendStatusRequest() != 0; }

}  // namespace proxy
