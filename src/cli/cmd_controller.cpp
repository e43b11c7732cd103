// orvane info, run FUNCTION
#include <QJsonArray>
#include <array>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "protocol/settings_image.h"

namespace cli {
namespace {

// Two commands that need a live session with the controller: one prints its firmware version,
// status bytes and network addresses, the other sends it one function chosen by name. Both check
// their operands first and connect only afterwards, so a mistyped command line never reaches the
// device. Each is driven by a constant table here, and each gives its result as one JSON document
// or as plain lines.
struct Function {
  const char* name;
  std::uint8_t selector;
};

// The selectors of the window's test buttons.
constexpr std::array<Function, 8> kFunctions = {{
    {"power-on", 1},
    {"power-off", 0},
    {"input-1", 17},
    {"input-2", 18},
    {"input-3", 19},
    {"input-4", 20},
    {"video-cut", 33},
    {"video-show", 34},
}};

// The offset is counted in bytes from the start of the session's info block, where RunInfo reads
// the address.
struct Address {
  const char* name;
  int offset;
};

// Plain output follows this order. RunInfo pads each name to ten columns, so a name must not be
// longer than ten characters: the unsigned subtraction there would wrap.
constexpr std::array<Address, 5> kAddressesInUse = {{
    {"ip", protocol::kInfoIpAddress},
    {"gateway", protocol::kInfoGateway},
    {"subnet", protocol::kInfoSubnetMask},
    {"dns1", protocol::kInfoPrimaryDns},
    {"dns2", protocol::kInfoSecondaryDns},
}};

}  // namespace

int RunInfo(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (!args.operands.empty()) {
    console.Message("info takes no operands\nTry 'orvane info --help'.");
    return kExitUsage;
  }
  if (const int status = context.Connect(); status != kExitOk) return status;
  const std::uint8_t* info = context.session->Memory().info;
  const std::string version = FirmwareVersionText(info + protocol::kInfoFirmwareVersion);
  // May hold nothing: JSON then carries null and the plain text says so, which keeps an unknown
  // status apart from one that is all zeros.
  const auto status = context.session->ControllerStatus();
  const std::string status_bytes = status ? HexText(status->data(), status->size()) : std::string();
  if (console.Json()) {
    QJsonArray version_bytes;
    for (int i = 0; i < protocol::kInfoFirmwareVersionSize; ++i) version_bytes.append(info[protocol::kInfoFirmwareVersion + i]);
    QJsonObject addresses;
    for (const Address& address : kAddressesInUse)
      addresses[address.name] = QString::fromStdString(Ipv4Text(info + address.offset));
    console.Document(QJsonObject{{"link", QString::fromStdString(context.session->Where())},
                                 {"firmware", QString::fromStdString(version)},
                                 {"firmware_bytes", version_bytes},
                                 {"status", status ? QJsonValue(QString::fromStdString(status_bytes)) : QJsonValue()},
                                 {"addresses", addresses}});
    return kExitOk;
  }
  console.Line("link      " + Printable(context.session->Where()));
  console.Line("firmware  " + version);
  // A serial controller sends its status only by itself: zeros would be a guess.
  console.Line("status    " + (status ? status_bytes : std::string("not known")));
  // Ten columns line up with the labels above: "ip" gets 8 spaces, "gateway" gets 3.
  for (const Address& address : kAddressesInUse)
    console.Line(std::string(address.name) + std::string(10 - std::string(address.name).size(), ' ') +
                 Ipv4Text(info + address.offset));
  return kExitOk;
}

int RunFunction(Context& context, const CommandArgs& args) {
  Console& console = context.console;
  if (args.operands.size() != 1) {
    console.Message("run takes one function\nTry 'orvane run --help'.");
    return kExitUsage;
  }
  const Function* function = nullptr;
  // An exact, case-sensitive match; the names in the table are distinct, so running on after a hit
  // changes nothing.
  for (const Function& candidate : kFunctions)
    if (args.operands[0] == candidate.name) function = &candidate;
  if (function == nullptr) {
    std::string names;
    for (const Function& candidate : kFunctions) names += std::string(names.empty() ? "" : ", ") + candidate.name;
    console.Message("unknown function '" + Printable(args.operands[0]) + "'; one of " + names);
    return kExitUsage;
  }
  if (const int status = context.Connect(); status != kExitOk) return status;
  // ReportAck turns the controller's answer into the exit status, and success is printed only for
  // kExitOk.
  const int status = ReportAck(console, context.session->RunCommand(function->selector), function->name);
  if (status == kExitOk) {
    if (console.Json())
      console.Document(QJsonObject{{"function", function->name}, {"acknowledged", true}});
    else
      console.Line(std::string(function->name) + ": done");
  }
  return status;
}

}  // namespace cli
