// orvane scan: every controller on the given networks (and, with --serial, the ports)
#include <QJsonArray>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "network/controller_scan.h"
#include "network/scan_summary.h"
#include "network/scan_targets.h"
#include "protocol/settings_image.h"
#include "serial/port_inventory.h"

namespace cli {
namespace {

namespace p = protocol;

// One row of the list, from the network or a serial port.
struct Row {
  std::string address;  // dotted address or serial device
  std::uint32_t sort_key = 0;
  bool busy = false;
  // Empty when a controller was found but its memory was not read; the outputs then show null or
  // "-" for its fields.
  std::optional<p::ControllerMemory> memory;
};

// Accepts digits alone, from lo to hi inclusive. from_chars skips no spaces and takes no sign
// here, and the end test refuses leftovers: "80x" stops at the x. A number too large for 64 bits
// comes back as an error instead of wrapping round.
std::optional<std::uint64_t> WholeNumber(const std::string& text, std::uint64_t lo, std::uint64_t hi) {
  std::uint64_t value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || problem != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
    return std::nullopt;
  return value;
}

// The networks named on the command line, or this machine's own.
std::optional<std::vector<network::Ipv4Network>> NetworksToScan(const CommandArgs& args, Console& console) {
  std::vector<network::Ipv4Network> networks;
  // The first operand that does not parse ends the loop with its message. nullopt therefore means
  // a usage error, while an empty list means only that there is no network.
  for (const std::string& operand : args.operands) {
    std::string error;
    const auto parsed = network::ParseScanNetwork(operand, error);
    if (!parsed) {
      console.Message(Printable(error) + "\nTry 'orvane scan --help'.");
      return std::nullopt;
    }
    networks.push_back(*parsed);
  }
  // --serial does not switch this off: "scan --serial" with no network named asks the ports and
  // the local networks as well.
  if (args.operands.empty()) networks = network::LocalNetworks();
  return networks;
}

// Takes stock of the ports, asks the free ones and those whose state is unknown, and keeps only
// those that answered. Ports in other states are not handed to the probe.
std::vector<Row> SerialRows() {
  const serial::Inventory inventory = serial::TakeInventory(serial::InventoryOptions{}, true);
  std::vector<serial::PortDetails> free_ports;
  for (const serial::PortDetails& port : inventory.ports)
    if (port.state == serial::PortState::kFree || port.state == serial::PortState::kUnknown)
      free_ports.push_back(port);
  serial::ProbeOptions options;
  options.interrupt_fd = InterruptFd();
  std::vector<Row> rows;
  for (const serial::ProbeResult& result : serial::ProbePorts(free_ports, options)) {
    if (result.outcome != serial::ProbeOutcome::kAnswered) continue;
    rows.push_back({result.device, 0, false, result.memory});
  }
  return rows;
}

// A ready controller whose read did not come in time is still ready, its fields unknown.
const char* StateOf(const Row& row) { return row.busy ? "busy" : "ready"; }

QJsonObject RowJson(const Row& row) {
  QJsonObject object{{"address", QString::fromStdString(row.address)}, {"state", StateOf(row)}};
  // Gives each object the same keys: these start as null and are replaced only when the memory was
  // read.
  for (const char* key : {"mac", "name", "index", "firmware", "dhcp"}) object[key] = QJsonValue::Null;
  if (row.memory) {
    const network::ControllerSummary summary = network::Summarize(*row.memory);
    object["mac"] = QString::fromStdString(summary.mac);
    object["name"] = QString::fromStdString(summary.name);
    object["index"] = QString::fromStdString(summary.index);
    object["firmware"] = QString::fromStdString(FirmwareVersionText(row.memory->info + protocol::kInfoFirmwareVersion));
    object["dhcp"] = summary.dhcp;
  }
  return object;
}

// Pads text to width and adds two spaces; longer text is not cut and still gets the two. With
// width 7, "ready" gets 7 - 5 + 2 = 4 spaces. The size test keeps the unsigned subtraction from
// going below zero.
std::string Column(const std::string& text, std::size_t width) {
  return text + std::string(text.size() < width ? width - text.size() + 2 : 2, ' ');
}

void PrintTable(Console& console, const std::vector<Row>& rows) {
  std::size_t address_width = 7;
  for (const Row& row : rows) address_width = std::max(address_width, row.address.size());
  console.Line(Column("ADDRESS", address_width) + Column("MAC", 17) + Column("NAME", 20) + Column("FIRMWARE", 12) +
               Column("ADDRESSING", 10) + Column("STATE", 7) + "INDEX");
  for (const Row& row : rows) {
    std::optional<network::ControllerSummary> summary =
        row.memory ? std::optional(network::Summarize(*row.memory)) : std::nullopt;
    // Replaces the summary's own firmware text so that the table and RowJson show the same
    // wording.
    if (summary) summary->firmware = FirmwareVersionText(row.memory->info + protocol::kInfoFirmwareVersion);
    const auto field = [&](std::string network::ControllerSummary::*member) {
      return summary ? (*summary).*member : std::string("-");
    };
    // INDEX stands last and unpadded. When it is empty, the line would end in the STATE column's
    // padding, which the loop below removes.
    std::string line = Column(row.address, address_width) + Column(field(&network::ControllerSummary::mac), 17) +
                       Column(field(&network::ControllerSummary::name), 20) +
                       Column(field(&network::ControllerSummary::firmware), 12) +
                       Column(summary ? (summary->dhcp ? "dhcp" : "fixed") : "-", 10) + Column(StateOf(row), 7) +
                       field(&network::ControllerSummary::index);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    console.Line(Printable(line));
  }
}

}  // namespace

int RunScan(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  network::ScanOptions options;
  // Tests presence, not the value, so an empty --port-number is refused instead of silently giving
  // the default.
  if (args.values.count("--port-number")) {
    const auto port = WholeNumber(args.Value("--port-number"), 1, 65535);
    if (!port) {
      console.Message("--port-number takes a port 1..65535\nTry 'orvane scan --help'.");
      return kExitUsage;
    }
    options.port = static_cast<std::uint16_t>(*port);
  }
  std::uint64_t limit = network::kDefaultScanLimit;
  if (args.values.count("--max")) {
    const auto max = WholeNumber(args.Value("--max"), 1, std::uint64_t{1} << 24);
    if (!max) {
      console.Message("--max takes a number of addresses 1..16777216\nTry 'orvane scan --help'.");
      return kExitUsage;
    }
    limit = *max;
  }
  const auto networks = NetworksToScan(args, console);
  if (!networks) return kExitUsage;
  // With --serial there is still work to do without a network: the scan further down is skipped
  // when there are no addresses, and only the ports are asked.
  if (networks->empty() && !args.Has("--serial")) {
    console.Message("this machine is on no IPv4 network: name one, such as 192.168.0.0/24");
    return kExitFailed;
  }
  std::string error;
  // Done before any port is asked, so a network over the limit is refused without waiting for the
  // serial probe.
  const auto addresses = network::ScanAddresses(*networks, limit, error);
  if (!addresses) {
    console.Message(Printable(error));
    return kExitUsage;
  }

  std::vector<Row> rows;
  if (args.Has("--serial")) rows = SerialRows();
  if (!addresses->empty() && !Interrupted()) {
    options.interrupt_fd = InterruptFd();
    // The progress line rewrites itself with a carriage return, which suits only a terminal; the
    // newline at the last address frees the line for what comes next.
    if (console.ErrIsTerminal() && !console.Json()) {
      options.on_progress = [&console](std::size_t asked, std::size_t total) {
        console.Raw("\rasked " + std::to_string(asked) + " of " + std::to_string(total) + " addresses");
        if (asked == total) console.Raw("\n");
      };
    }
    const network::ScanOutcome outcome = network::ScanForControllers(*addresses, options);
    // error is an errno value. A failed scan ends the command here, and serial rows already found
    // are not printed.
    if (outcome.error != 0) {
      console.Message(std::string("cannot scan: ") + std::strerror(outcome.error));
      return kExitFailed;
    }
    for (const network::ScannedController& found : outcome.controllers)
      rows.push_back({network::Ipv4Text(found.address), found.address, found.state == network::ScanState::kBusy,
                      found.memory});
  }
  // Tested before any output, so an interrupted scan prints no partial list that could pass for a
  // whole one.
  if (Interrupted()) {
    console.Message("stopped");
    return kExitFailed;
  }
  // Serial ports first, in their order; then the network, by address.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.sort_key < b.sort_key; });

  // With no rows, JSON still prints an empty list, while the table is left out, headings and all.
  if (console.Json()) {
    QJsonArray list;
    for (const Row& row : rows) list.append(RowJson(row));
    console.Document(list);
  } else if (!rows.empty()) {
    PrintTable(console, rows);
  }
  if (rows.empty()) console.Message("no controller answered");
  return rows.empty() ? kExitFailed : kExitOk;
}

}  // namespace cli
