/*
 * Passes the link contract on to a borrowed serial object, adding a hex trace of outgoing requests
 * and the choice of the name to show for the port. Opening starts a search; closing ends that
 * search before it closes the port.
 */
#include "proxy/serial_link.h"

#include "platform/trace.h"
#include "protocol/frame.h"
#include "serial/COrvaneComm.h"
#include "serial/port_discovery.h"

namespace proxy {
namespace {
platform::TraceChannel trace;
}  // namespace

void SerialLink::Open() { comm_.SearchPort(true); }

void SerialLink::Close() {
  comm_.StopSearch();
  comm_.Close();
}

int SerialLink::SendRequest(const std::uint8_t* frame, std::size_t n, int wait_ms, int awaited_code) {
  // The byte at index 3 is shown as the frame's code, or 0 for frames of three bytes or fewer. The
  // dump follows only if this first print returns nonzero.
  if (trace.Printf("COrvaneComm::TxD [0x%.2X][%.3d] >>", n > 3 ? frame[3] : 0, static_cast<int>(n))) {
    for (std::size_t i = 0; i < n; ++i) trace.Printf(" %.2X", frame[i]);
    trace.Printf("\n");
  }
  return comm_.SendRequest(frame, static_cast<std::uint32_t>(n), wait_ms, static_cast<std::uint32_t>(awaited_code));
}

bool SerialLink::IsLive() const { return comm_.IsOpen() && !comm_.IsLost(); }

std::string SerialLink::Where() const {
  // An explicitly set path wins, even while the port is closed; otherwise the path follows from
  // the open port's number.
  if (!comm_.DevicePath().empty()) return comm_.DevicePath();
  return comm_.IsOpen() ? serial::PortDevicePath(comm_.PortNumber()) : std::string();
}

void SerialLink::SetRetries(std::uint32_t retries) { comm_.SetRetries(retries); }
bool SerialLink::IsSearching() const { return comm_.IsSearching(); }
void SerialLink::StopSearch() { comm_.StopSearch(); }
int SerialLink::PortNumber() const { return comm_.PortNumber(); }

std::chrono::milliseconds SerialLink::OpenLimit(std::uint32_t attempts) const {
  return std::chrono::milliseconds(static_cast<long>(attempts) * protocol::kRequestWaitMs);
}

}  // namespace proxy
