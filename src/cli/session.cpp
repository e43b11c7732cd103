/*
 * Opens a controller over a serial port or the network, and turns the event-driven core into
 * blocking calls that return an Ack or an exit status. OnEvent counts replies, releases and
 * timeouts by message code and wakes the waits, which compare those counters with what they need.
 * Connect takes a host first, then a named port, and otherwise searches the serial ports. These
 * ways in call controller_.Connected() only after ProveImage has accepted the configuration read;
 * OpenSerialOnly stops once the port is open. Failures are told on console_ where they are found,
 * so callers only pass the status on.
 */
#include "cli/session.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "serial/port_inventory.h"
#include "cli/wait.h"
#include "config/image_proof.h"
#include "network/controller_scan.h"
#include "network/envelope.h"
#include "network/host_address.h"
#include "network/scan_targets.h"
#include "platform/interface_networks.h"
#include "protocol/orvane_messages.h"
#include "protocol/reply_match.h"
#include "serial/kernel_console.h"
#include "serial/open_error.h"
#include "serial/port_number.h"

namespace cli {

using serial::Inventory;
using serial::InventoryOptions;
using serial::PortDetails;
using serial::ProbeOptions;
using serial::ProbeOutcome;
using serial::ProbePorts;
using serial::ProbeResult;
using serial::TakeInventory;
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The system's own wording is used only for an error that has no class of its own. The device name
// goes into the text as given, so the caller passes it through Printable first.
std::string OpenFailureText(const std::string& device, int error) {
  switch (serial::ClassifyOpenError(error)) {
    case serial::OpenFailure::kNoPermission:
      return "no permission to open " + device +
             ": add yourself to the dialout group (sudo usermod -aG dialout $USER) and log in again";
    case serial::OpenFailure::kInUse:
      return device + " is in use by another program";
    case serial::OpenFailure::kMissing:
      return "no serial device " + device;
    case serial::OpenFailure::kOther:
      break;
  }
  return "cannot open " + device + ": " + std::strerror(error);
}

}  // namespace

Session::Session(Console& console) : console_(console) {
  controller_.Subscribe([this](const session::Event& event) { OnEvent(event); });
}

Session::~Session() { Close(); }

void Session::Close() { controller_.Drop(); }

// The only place where the counters grow. The observer gets the event's whole value, while the
// counters are indexed by its low byte. The flag it receives is true for a timeout and false for a
// reply or a release.
void Session::OnEvent(const session::Event& event) {
  using Kind = session::Event::Kind;
  const int code = event.value & 0xFF;
  switch (event.kind) {
    case Kind::kReply:
      replies_[code]++;
      if (observer_) observer_(event.value, false);
      break;
    case Kind::kReleased:
      // Neither an answer nor a failure: work that follows (a restore) moves on, and its
      // read-back decides.
      released_[code]++;
      if (observer_) observer_(event.value, false);
      break;
    case Kind::kTimeout:
      timeouts_[code]++;
      if (observer_) observer_(event.value, true);
      break;
    case Kind::kPortLost:
      // Here the value is a port number, not a message code. The loss of a port that this session
      // does not use is ignored.
      if (proxy_.OverSerial() && event.value == proxy_.ActiveLink()->PortNumber()) lost_ = true;
      break;
    default:
      break;
  }
  // Wakes the wait for every kind of event; the wait's own condition decides whether it is over.
  WakeWait();
}

// Sends one request and waits until its message code is answered, released or timed out, or the
// port is lost. The counters are copied before sending, so only a later event counts: with 3
// replies already seen for the code, the wait needs a fourth. Replies are matched by code alone,
// so two requests awaiting the same code must not overlap.
Ack Session::SendAndAwait(const protocol::Request& request) {
  const int code = request.awaited_code & 0xFF;
  const int replies = replies_[code];
  const int timeouts = timeouts_[code];
  const int released = released_[code];
  if (lost_ || !protocol::SendRequest(&proxy_, request)) return Ack::kNotSent;
  const auto result = WaitUntil(
      [&] { return replies_[code] > replies || released_[code] > released || timeouts_[code] > timeouts || lost_; },
      ReplyLimit(request));
  // An interrupt is told apart from silence, so that callers can say "stopped" and not blame the
  // controller.
  if (result == WaitResult::kInterrupted) return Ack::kInterrupted;
  // A reply wins over a release or a timeout counted in the same wait. A lost port and a wait that
  // ran out both end as kNoAnswer.
  if (replies_[code] > replies) return Ack::kAcknowledged;
  return released_[code] > released ? Ack::kReleased : Ack::kNoAnswer;
}

// The longest the core may take over all its attempts, plus a margin so that its own timeout event
// comes first. With 2 retries, a repeatable request of 500 ms gets 3 * 500 ms and the margin; one
// that must not be repeated gets 500 ms and the margin.
std::chrono::milliseconds Session::ReplyLimit(const protocol::Request& request) const {
  const bool repeated = protocol::IsRepeatable(request.frame.data(), request.frame.size());
  const auto attempts = 1 + (repeated ? proxy_.Retries() : 0u);
  return std::chrono::milliseconds(static_cast<long>(attempts) * request.wait_ms + kReplyMarginMs);
}

Ack Session::ReadAll() { return SendAndAwait(protocol::BuildReadAll()); }

// Writes `count` bytes from `offset` of the image held in proxy_.Memory(), so the new values must
// be there before the call. An offset outside the known blocks, or a range that cannot be built,
// gives kNotSent.
Ack Session::WriteRun(int offset, int count) {
  const protocol::ImageBlock* block = protocol::BlockOfOffset(offset);
  if (block == nullptr) return Ack::kNotSent;
  const auto request =
      protocol::BuildImageRange(proxy_.Memory(), offset, block->first_offset, static_cast<std::size_t>(count));
  if (!request) return Ack::kNotSent;
  return SendAndAwait(*request);
}

// Unlike WriteRun, takes the bytes from the caller and leaves the choice of address and waiting
// time to it.
Ack Session::WriteBytes(std::uint16_t address, const std::uint8_t* data, std::size_t n, int wait_ms) {
  const auto request = protocol::BuildBlockWrite(address, data, n, wait_ms);
  if (!request) return Ack::kNotSent;
  return SendAndAwait(*request);
}

// Over the network, the status is requested only if none has been received yet, so an earlier one
// is returned without asking again. Over serial nothing is sent: a status reply must already have
// been counted. Either way, having none gives an empty result, not a block of zeros that would
// pass for a real status.
std::optional<std::array<std::uint8_t, protocol::kInfoStatusSize>> Session::ControllerStatus() {
  if (proxy_.OverNetwork()) {
    if (proxy_.NetworkStatusReceipts() == 0 && proxy_.ActiveLink()->RequestStatus()) {
      WaitUntil([this] { return proxy_.NetworkStatusReceipts() > 0 || lost_; },
                std::chrono::milliseconds(protocol::kRequestWaitMs + kReplyMarginMs));
    }
    if (proxy_.NetworkStatusReceipts() == 0) return std::nullopt;
  } else if (replies_[protocol::kCodeStatus] == 0) {
    return std::nullopt;
  }
  std::array<std::uint8_t, protocol::kInfoStatusSize> status{};
  std::memcpy(status.data(), proxy_.Memory().info + protocol::kInfoStatus, status.size());
  return status;
}

Ack Session::RunCommand(std::uint8_t selector) { return SendAndAwait(protocol::BuildRunCommand(selector)); }

Ack Session::FactoryReset() { return SendAndAwait(protocol::BuildFactoryReset()); }

// Turns what the user typed into a device path and a port number. A number must belong to a port
// in the inventory, while a path may name a device that the inventory does not list.
int Session::ResolvePort(const std::string& text, std::string& device, int& number) {
  const Inventory inventory = TakeInventory(InventoryOptions{}, false);
  if (AllDigits(text)) {
    // More than three digits become 0 without conversion, so a long string cannot overflow
    // std::stoi and falls to the range check below. "007" is still port 7.
    number = text.size() > 3 ? 0 : std::stoi(text);
    if (number < serial::kFirstPort || number > serial::kLastPort) {
      console_.Message("port numbers go from 1 to 255: " + Printable(text));
      return kExitUsage;
    }
    for (const PortDetails& port : inventory.ports)
      if (port.number == number) device = port.device;
    if (device.empty()) {
      console_.Message("no serial port " + Printable(text) + " on this machine (orvane ports lists them)");
      return kExitFailed;
    }
    return kExitOk;
  }
  // A bare name is taken to be under /dev: "ttyUSB0" becomes "/dev/ttyUSB0". With a slash in it,
  // the text is used as it stands.
  device = text.find('/') == std::string::npos ? "/dev/" + text : text;
  if (serial::IsKernelConsole(device)) {
    console_.Message(Printable(device) + " is the kernel console; it is never opened");
    return kExitFailed;
  }
  number = 0;
  for (const PortDetails& port : inventory.ports)
    if (port.device == device) number = port.number;
  // A device without an inventory number gets its fixed number if it has one, and otherwise the
  // last port number, so that it can still be opened.
  if (number == 0) number = serial::FixedPortNumber(device);
  if (number == 0) number = serial::kLastPort;
  return kExitOk;
}

// With `read` false, success means only that the device opened; nothing is sent and no controller
// need be there. Otherwise the controller must answer a full read and then pass ProveImage.
int Session::OpenSerial(const std::string& device, int number, bool read) {
  if (!proxy_.OpenSerialDevice(device, number)) {
    console_.Message(OpenFailureText(Printable(device), proxy_.SerialOpenError()));
    controller_.Drop();
    return kExitFailed;
  }
  // ProveImage names this place in its messages, so it is set before the proof starts.
  where_ = device;
  if (!read) return kExitOk;
  const Ack ack = ReadAll();
  if (ack == Ack::kInterrupted) {
    console_.Message("stopped");
    return kExitFailed;
  }
  if (ack != Ack::kAcknowledged) {
    console_.Message("no controller answered on " + Printable(device));
    return kExitFailed;
  }
  if (const int status = ProveImage(); status != kExitOk) return status;
  // Comes last on purpose: a configuration that was read but not proven must not count as a
  // connection.
  controller_.Connected();
  return kExitOk;
}

int Session::OpenNetwork(const std::string& host) {
  // Port 0 reaches no controller: the tool calls it a mistake before anything is sent.
  if (const auto address = network::ParseHostAddress(host); !address || address->port == 0) {
    console_.Message("not a network address: \"" + Printable(host) + "\" (HOST or HOST:PORT)");
    return kExitUsage;
  }
  // A broadcast address is caught before connecting, since several controllers could take what is
  // meant for one. A host name has no numeric form here and goes on to the ordinary connection.
  if (const auto numeric = network::NumericHost(host);
      numeric && network::IsBroadcastAddress(*numeric, platform::LocalIpv4Networks()))
    return OpenBroadcast(host, *numeric);
  // Retries come on top of the first try: 2 retries make 3 attempts.
  const std::uint32_t attempts = 1 + proxy_.Retries();
  if (!controller_.ConnectTo(host, attempts)) {
    console_.Message("cannot reach " + Printable(host) + ": unknown host or no network");
    controller_.Drop();
    return kExitFailed;
  }
  where_ = host;
  // The link asks for the image itself once the controller accepts the connection; the
  // connection request and that read each go 1 + retries times, then the link gives up.
  proxy::Link* const link = proxy_.ActiveLink();
  const auto refused = [link] { return link->Refused(); };
  const auto wait = link->OpenLimit(attempts) + std::chrono::milliseconds(kReplyMarginMs);
  // Giving up and refusal end the wait early, so a dead address need not use up the whole limit.
  const auto result =
      WaitUntil([&] { return replies_[protocol::kCodeImage] > 0 || link->GaveUp() || refused(); }, wait);
  if (result == WaitResult::kInterrupted) {
    console_.Message("stopped");
    return kExitFailed;
  }
  // The image counter decides, not the wait's result: a wait that ran out and a link that gave up
  // are told the same way, and only a refusal gets its own message.
  if (replies_[protocol::kCodeImage] == 0) {
    if (refused())
      console_.Message("the controller at " + Printable(host) + " refused the connection");
    else
      console_.Message("no controller answered at " + Printable(host));
    return kExitFailed;
  }
  if (const int status = ProveImage(); status != kExitOk) return status;
  controller_.Connected();
  return kExitOk;
}

int Session::OpenBroadcast(const std::string& host, std::uint32_t broadcast) {
  // OpenNetwork has already parsed this host successfully, which is why the result is used without
  // a check. Another caller would have to make sure of that first.
  const std::uint16_t port = network::ParseHostAddress(host)->port;
  // A finder set in broadcast_finder_ takes the place of the real search. The real one also gets
  // the interrupt pipe, so that Ctrl-C can end its wait.
  const network::BroadcastFind found =
      broadcast_finder_ ? broadcast_finder_(broadcast, port)
                        : network::FindByBroadcast(broadcast, port, network::ScanOptions{}.answer_wait, InterruptFd());
  const std::string where = network::Ipv4Text(broadcast);
  // Interrupted() is asked as well, because a signal may arrive when the finder is no longer
  // waiting, or be missed by a finder that does not watch for it.
  if (found.interrupted || Interrupted()) {
    console_.Message("stopped");
    return kExitFailed;
  }
  if (found.error != 0) {
    console_.Message("cannot ask who answers at " + where + ": " + std::strerror(found.error));
    return kExitFailed;
  }
  switch (network::JudgeAnswers(found.answers)) {
    case network::BroadcastVerdict::kNone:
      console_.Message("no controller answered at the broadcast address " + where);
      return kExitFailed;
    case network::BroadcastVerdict::kOne: {
      const std::uint32_t address = found.answers.front().address;
      console_.Message("found one controller at " + network::Ipv4Text(address) + "; using it");
      // Goes back through OpenNetwork with the address that answered, so the controller found is
      // connected to and proven just like one named by the user.
      return OpenNetwork(network::WithHost(host, address));
    }
    case network::BroadcastVerdict::kSeveral:
      break;
  }
  // Writing to a broadcast address would write to every one of them.
  std::string list;
  for (const network::BroadcastAnswer& answer : found.answers)
    list += (list.empty() ? "" : ", ") + network::Ipv4Text(answer.address) + (answer.busy ? " (busy)" : "");
  console_.Message(std::to_string(found.answers.size()) + " controllers answered at the broadcast address " + where +
                   ": " + list + "; nothing was done. Name one with --host (orvane scan lists them)");
  return kExitUsage;
}

// Has the configuration read again until two reads agree, and accepts it only then. The proof runs
// on events: the observer passes replies and timeouts to it while this method waits for its
// outcome.
int Session::ProveImage() {
  config::ImageProof proof(proxy_, proxy_.Memory());
  proof.SetRetries(proxy_.Retries());
  // The observer refers to the local `proof`, so it must be removed before this method returns;
  // otherwise the next event would reach a dead object.
  SetReplyObserver([&proof](int code, bool timeout) {
    if (timeout)
      proof.OnTimeout(code);
    else
      proof.OnReply(code);
  });
  std::optional<config::ProofOutcome> outcome;
  proof.Start([&outcome](config::ProofOutcome finished) {
    outcome = finished;
    // The proof may finish without a session event, by a timeout of its own, so it has to wake the
    // wait itself.
    WakeWait();
  });
  // The proof times each read itself; this only bounds a wait that nothing ends.
  const WaitResult waited = WaitUntil([&] { return outcome.has_value() || lost_; }, std::chrono::minutes(1));
  SetReplyObserver({});
  // After an interrupt, a lost port or the time limit the proof may still be running; it is
  // stopped before the outcome is judged.
  proof.Cancel();
  if (waited == WaitResult::kInterrupted) {
    console_.Message("stopped");
    return kExitFailed;
  }
  // No outcome at all, after a lost port or a wait that ran out, counts as no answer.
  switch (outcome.value_or(config::ProofOutcome::kNoAnswer)) {
    case config::ProofOutcome::kProven:
      if (proof.Reads() > 2)
        console_.Message("the first two reads of the controller differed (damage on the line?); the third agreed "
                         "with one of them");
      return kExitOk;
    case config::ProofOutcome::kDisagree:
      console_.Message("the controller gave three different configurations when read three times (damage on the "
                       "line?); nothing was used or written");
      return kExitFailed;
    case config::ProofOutcome::kNotSent:
    case config::ProofOutcome::kNoAnswer:
      break;
  }
  console_.Message("the controller on " + where_ + " did not answer when read again; nothing was used or written");
  return kExitFailed;
}

// Probes the serial ports of the inventory and opens the first one, in the order of the results,
// where a controller answered.
int Session::Search() {
  const Inventory inventory = TakeInventory(InventoryOptions{}, false);
  for (const std::string& device : inventory.consoles_left_out)
    console_.Message(Printable(device) + " is the kernel console; it is never opened");
  if (inventory.ports.empty()) {
    console_.Message("no serial port to search (orvane ports lists them; ORVANE_SERIAL_PORTS limits them)");
    return kExitFailed;
  }
  ProbeOptions options;
  options.interrupt_fd = InterruptFd();
  const auto results = ProbePorts(inventory.ports, options);
  const ProbeResult* found = nullptr;
  for (const ProbeResult& result : results) {
    // An interrupted probe ends the search even if an earlier port had answered: the user asked to
    // stop.
    if (result.outcome == ProbeOutcome::kInterrupted) {
      console_.Message("stopped");
      return kExitFailed;
    }
    // Points into `results`, which must therefore stay unchanged until OpenSerial has returned.
    if (result.outcome == ProbeOutcome::kAnswered && found == nullptr) found = &result;
  }
  if (found == nullptr) {
    console_.Message("no controller answered on any serial port (orvane ports --probe says why)");
    return kExitFailed;
  }
  // The choice among several controllers is only a matter of order, so the ones passed over are
  // named before anything else is done.
  for (const ProbeResult& result : results)
    if (result.outcome == ProbeOutcome::kAnswered && &result != found)
      console_.Message("another controller answered on " + Printable(result.device) + "; using " + Printable(found->device) +
                       " (choose one with --port)");
  // The probe's answer is not enough to work with; the port is opened again for the full read and
  // the proof.
  return OpenSerial(found->device, found->number, true);
}

int Session::Connect(const ConnectOptions& options) {
  // Set before anything is opened, because the number of connection attempts and the reply limits
  // are worked out from it.
  proxy_.SetRetries(static_cast<std::uint32_t>(options.retries));
  // A host wins when both a host and a port are given.
  if (!options.host.empty()) return OpenNetwork(options.host);
  if (!options.port.empty()) {
    std::string device;
    int number = 0;
    if (const int status = ResolvePort(options.port, device, number); status != kExitOk) return status;
    return OpenSerial(device, number, true);
  }
  return Search();
}

// For work that needs the line but no answering controller: nothing is read or proven, and
// controller_.Connected() is not called.
int Session::OpenSerialOnly(const std::string& port) {
  std::string device;
  int number = 0;
  if (const int status = ResolvePort(port, device, number); status != kExitOk) return status;
  return OpenSerial(device, number, false);
}

}  // namespace cli
