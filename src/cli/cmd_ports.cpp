// orvane ports [--probe]
#include <QJsonArray>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "serial/port_inventory.h"

namespace cli {

using serial::Inventory;
using serial::InventoryOptions;
using serial::PortDetails;
using serial::PortState;
using serial::PortStateName;
using serial::ProbeOptions;
using serial::ProbeOutcome;
using serial::ProbeOutcomeName;
using serial::ProbePorts;
using serial::ProbeResult;
using serial::TakeInventory;
namespace {

// Lists the serial ports found on this machine and, with --probe, asks those that may be free
// whether a controller answers. An inventory is taken first; the probe step then yields one result
// per listed port, in the same order, and the output joins the two lists by index. The same data
// goes out as one JSON document or as text lines, built with two helpers that skip an unknown
// driver or USB identity.
QJsonObject PortJson(const PortDetails& port) {
  QJsonObject object{{"number", port.number},
                     {"device", QString::fromStdString(port.device)},
                     {"state", PortStateName(port.state)}};
  QJsonArray by_id;
  for (const std::string& name : port.by_id) by_id.append(QString::fromStdString(name));
  object["by_id"] = by_id;
  if (!port.driver.empty()) object["driver"] = QString::fromStdString(port.driver);
  // The vendor id stands for the whole USB group: without it none of the five keys appears, with
  // it all five do, even where a text is empty.
  if (!port.usb_vendor_id.empty()) {
    object["usb_vendor_id"] = QString::fromStdString(port.usb_vendor_id);
    object["usb_product_id"] = QString::fromStdString(port.usb_product_id);
    object["manufacturer"] = QString::fromStdString(port.manufacturer);
    object["product"] = QString::fromStdString(port.product);
    object["serial_number"] = QString::fromStdString(port.serial_number);
  }
  return object;
}

// Builds the free text at the end of a port's line from the parts that are known, for example
// "cdc_acm, USB 1234:5678 Adapter (serial A1)" for a port with no manufacturer text. Gives an
// empty string when neither a driver nor a vendor id is known.
std::string Describe(const PortDetails& port) {
  std::string what = port.driver.empty() ? "" : port.driver;
  if (!port.usb_vendor_id.empty()) {
    what += (what.empty() ? "" : ", ") + std::string("USB ") + port.usb_vendor_id + ":" + port.usb_product_id;
    for (const std::string* part : {&port.manufacturer, &port.product})
      if (!part->empty()) what += " " + *part;
    if (!port.serial_number.empty()) what += " (serial " + port.serial_number + ")";
  }
  return what;
}

// Whether ORVANE_SERIAL_PORTS names the device.
bool AskedFor(const std::string& device) {
  const char* listed = std::getenv(InventoryOptions{}.override_variable.c_str());
  if (listed == nullptr) return false;
  // Colons around both list and device make only whole entries match: "/dev/ttyS1" is not found in
  // "/dev/ttyS10:/dev/ttyS2".
  const std::string list = std::string(":") + listed + ":";
  return list.find(":" + device + ":") != std::string::npos;
}

}  // namespace

int RunPorts(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (!args.operands.empty()) {
    console.Message("ports takes no operands\nTry 'orvane ports --help'.");
    return kExitUsage;
  }
  const bool probe = args.Has("--probe");
  const Inventory inventory = TakeInventory(InventoryOptions{}, true);
  // Told only when the list asked for it: otherwise it is noise on every call.
  for (const std::string& device : inventory.consoles_left_out)
    if (AskedFor(device)) console.Message(Printable(device) + " is the kernel console: left out, never opened");

  // Stays empty without --probe; with it, there is exactly one entry per inventory port, which the
  // output loops rely on when they index it.
  std::vector<ProbeResult> results;
  if (probe) {
    // Ports in use or without permission are not handed to the probe.
    std::vector<PortDetails> free_ports;
    for (const PortDetails& port : inventory.ports)
      if (port.state == PortState::kFree || port.state == PortState::kUnknown) free_ports.push_back(port);
    ProbeOptions options;
    options.interrupt_fd = InterruptFd();
    const auto asked = ProbePorts(free_ports, options);
    // One result per listed port: those not asked say why from their state.
    for (const PortDetails& port : inventory.ports) {
      ProbeResult result;
      result.number = port.number;
      result.device = port.device;
      // A provisional outcome from the state alone; an entry from the probe for the same device
      // replaces it whole below.
      result.outcome = port.state == PortState::kInUse        ? ProbeOutcome::kBusy
                       : port.state == PortState::kNoPermission ? ProbeOutcome::kNoPermission
                                                                : ProbeOutcome::kFailed;
      result.detail = PortStateName(port.state);
      for (const ProbeResult& answer : asked)
        if (answer.device == port.device) result = answer;
      results.push_back(result);
    }
    // An interrupted probe prints no list at all, as its results may be incomplete.
    if (Interrupted()) {
      console.Message("stopped");
      return kExitFailed;
    }
  }

  bool answered = false;
  for (const ProbeResult& result : results) answered = answered || result.outcome == ProbeOutcome::kAnswered;

  if (console.Json()) {
    QJsonArray ports;
    for (std::size_t i = 0; i < inventory.ports.size(); ++i) {
      QJsonObject object = PortJson(inventory.ports[i]);
      if (probe) {
        const ProbeResult& result = results[i];
        QJsonObject answer{{"outcome", ProbeOutcomeName(result.outcome)}};
        if (result.outcome == ProbeOutcome::kAnswered)
          answer["firmware"] = QString::fromStdString(FirmwareVersionText(result.firmware));
        else
          answer["reason"] = QString::fromStdString(result.detail);
        object["probe"] = answer;
      }
      ports.append(object);
    }
    QJsonArray left_out;
    for (const std::string& device : inventory.consoles_left_out) left_out.append(QString::fromStdString(device));
    console.Document(QJsonObject{{"ports", ports}, {"kernel_console", left_out}});
  } else {
    if (inventory.ports.empty()) console.Message("no serial ports");
    for (std::size_t i = 0; i < inventory.ports.size(); ++i) {
      const PortDetails& port = inventory.ports[i];
      std::string line = std::to_string(port.number);
      // Pads the number to five columns, with at least one space: "3" gets 4 spaces, a five-digit
      // number gets 1. The by-id names are indented by the same five.
      line += std::string(line.size() < 5 ? 5 - line.size() : 1, ' ') + port.device;
      line += "  " + std::string(PortStateName(port.state));
      if (probe) {
        const ProbeResult& result = results[i];
        line += "  ";
        // The reason is dropped when it only repeats the state already on the line, as it does for
        // ports that were never asked.
        line += result.outcome == ProbeOutcome::kAnswered
                    ? "controller " + FirmwareVersionText(result.firmware)
                    : std::string(ProbeOutcomeName(result.outcome)) +
                          (result.detail.empty() || result.detail == PortStateName(port.state) ? ""
                                                                                                 : ": " + result.detail);
      }
      const std::string what = Describe(port);
      if (!what.empty()) line += "  " + what;
      console.Line(Printable(line));
      for (const std::string& name : port.by_id) console.Line("     " + Printable(name));
    }
  }
  // Reached after the full list is printed, so a script gets both the list and a failing status.
  if (probe && !answered) {
    console.Message("no controller answered");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace cli
