/*
 * Builds the table that ties each dotted setting name to its bytes, bits, kind and identity in the
 * settings image. Small helpers fill in what rows of one kind share, BuildTable lists the rows,
 * and AllSettings builds the table once and hands out a view of it. FindSetting returns pointers
 * into that same table, so other code can keep them and compare them by position.
 */
#include "config/setting_names.h"

#include <deque>
#include <string>

namespace config {

namespace {

using namespace protocol;

// The stored byte is an index, not the rate: "9600" is kept as 4. "unset" gives the no-selection
// index a text of its own, which the protocol checks leave out when they list the allowed values.
constexpr Choice kBaudChoices[] = {
    {"600", 0},     {"1200", 1},    {"2400", 2},    {"4800", 3},     {"9600", 4},
    {"14400", 5},   {"19200", 6},   {"28800", 7},   {"38400", 8},    {"56000", 9},
    {"57600", 10},  {"115200", 11}, {"128000", 12}, {"256000", 13},  {"unset", kNoBaudIndex},
};
constexpr Choice kDataBitsChoices[] = {{"8", 0}, {"9", 1}};
// The codes don't follow the length: 1.5 stop bits is 3, above the 2 of two stop bits.
constexpr Choice kStopBitsChoices[] = {{"1", 0}, {"0.5", 1}, {"2", 2}, {"1.5", 3}};
constexpr Choice kParityChoices[] = {{"NONE", 0}, {"EVEN", 1}, {"ODD", 2}};
constexpr Choice kControlChoices[] = {{"RS232", 0}, {"PJLINK", 1}};
// Stored as character codes, not small numbers: "sound" is the character '2', byte 0x32.
constexpr Choice kAvMuteChoices[] = {{"none", '0'}, {"picture", '1'}, {"sound", '2'}, {"both", '3'}};
// Stored as one less than the count, so "3" is kept as 2.
constexpr Choice kSendCountChoices[] = {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}};
// Half-second steps counted from 0.5: the stored value v means (v + 1) * 0.5 seconds, so 4 is
// "2.5".
constexpr Choice kIntervalChoices[] = {{"0.5", 0}, {"1.0", 1}, {"1.5", 2}, {"2.0", 3}, {"2.5", 4},
                                       {"3.0", 5}, {"3.5", 6}, {"4.0", 7}, {"4.5", 8}, {"5.0", 9}};

// Names of the RS-232 command records, in record order.
constexpr std::string_view kRecordNames[kRs232RecordCount] = {
    "power_on", "power_off", "input1", "input2", "input3", "input4", "video_cut", "video_show"};

// The same 0xFF that IsBitField tests for, so a setting built with it counts as owning its whole
// byte or bytes.
constexpr std::uint8_t kWhole = 0xFF;

Setting Bit(std::string_view name, int offset, std::uint8_t mask) {
  return {name, Kind::kBool, offset, 1, mask, Identity::kNone};
}
Setting Seconds(std::string_view name, int offset) {
  return {name, Kind::kNumber, offset, 1, kWhole, Identity::kNone, kMotorTimingMax, {}, "s"};
}
// Two bytes hold exactly the range up to 65535, so no port within the limit overflows the field.
Setting Port(std::string_view name, int offset) {
  return {name, Kind::kNumber, offset, 2, kWhole, Identity::kNone, 65535};
}
Setting Ipv4(std::string_view name, int offset, Identity identity = Identity::kNone) {
  return {name, Kind::kIpv4, offset, kIpv4Size, kWhole, identity};
}
Setting Text(std::string_view name, int offset, int size, Identity identity = Identity::kNone) {
  return {name, Kind::kText, offset, size, kWhole, identity};
}
// N is deduced from the array, so the span always has its true length. The span only refers to the
// choices, so the array must live as long as the table, as the constants above do.
template <std::size_t N>
Setting List(std::string_view name, int offset, std::uint8_t mask, const Choice (&choices)[N]) {
  return {name, Kind::kChoice, offset, 1, mask, Identity::kNone, 0, std::span<const Choice>(choices)};
}

// Names built at run time (record rows, inputs) need storage that outlives the table.
std::string_view Keep(std::string name) {
  // A vector would move its strings as it grows, and a short name kept inside the string object
  // would then leave its view dangling.
  static std::deque<std::string> store;  // a deque never moves what it holds
  store.push_back(std::move(name));
  return store.back();
}

// The order of the rows matters: SetOffline sorts a profile's values by their place in this table.
// Rows that share an offset need masks that don't overlap, or storing one setting would change
// another.
std::vector<Setting> BuildTable() {
  std::vector<Setting> t;
  t.push_back(Bit("basic.beep", kPadOptions, kPadBeep));
  t.push_back(Bit("power.start.pd", kPowerMacro, kMacroStartPd));
  t.push_back(Bit("power.start.projector", kPowerMacro, kMacroStartProjector));
  t.push_back(Bit("power.end.pd", kPowerMacro, kMacroEndPd));
  t.push_back(Bit("power.end.projector", kPowerMacro, kMacroEndProjector));
  t.push_back(Bit("power.pd_trigger", kPowerMacro, kMacroPdTrigger));
  // The four motor actions share one byte; "on" takes the Down masks and "off" the Up masks.
  t.push_back(Bit("motor.on.screen", kMotorAction, kMotorScreenDown));
  t.push_back(Bit("motor.off.screen", kMotorAction, kMotorScreenUp));
  t.push_back(Bit("motor.on.elevation", kMotorAction, kMotorElevationDown));
  t.push_back(Bit("motor.off.elevation", kMotorAction, kMotorElevationUp));
  t.push_back(Seconds("motor.off.screen.delay", kScreenOffDelay));
  t.push_back(Seconds("motor.off.screen.time", kScreenOffRunTime));
  t.push_back(Seconds("motor.on.screen.delay", kScreenOnDelay));
  t.push_back(Seconds("motor.on.screen.time", kScreenOnRunTime));
  t.push_back(Seconds("motor.off.elevation.delay", kElevationOffDelay));
  t.push_back(Seconds("motor.off.elevation.time", kElevationOffRunTime));
  t.push_back(Seconds("motor.on.elevation.delay", kElevationOnDelay));
  t.push_back(Seconds("motor.on.elevation.time", kElevationOnRunTime));

  t.push_back({"network.mac", Kind::kMac, kMacAddress, kMacAddressSize, kWhole, Identity::kMac});
  t.push_back(Bit("network.dhcp", kNetworkFlags, kNetDhcp));
  t.push_back(Bit("network.auto_dns", kNetworkFlags, kNetAutoDns));
  // Among the address rows only this one carries the network identity. Gateway, mask and DNS
  // servers have none, so RestoredByDefault lets them go to another controller too.
  t.push_back(Ipv4("network.ip", kIpAddress, Identity::kNetwork));
  t.push_back(Ipv4("network.gateway", kGateway));
  t.push_back(Ipv4("network.subnet_mask", kSubnetMask));
  t.push_back(Ipv4("network.dns1", kPrimaryDns));
  t.push_back(Ipv4("network.dns2", kSecondaryDns));
  t.push_back(Port("network.management_port", kManagementPort));

  t.push_back(List("rs232.baud", kProjectorBaudIndex, kWhole, kBaudChoices));
  t.push_back(List("rs232.data_bits", kProjectorLineFrame, kLineDataBitsMask, kDataBitsChoices));
  t.push_back(List("rs232.stop_bits", kProjectorLineFrame, kLineStopBitsMask, kStopBitsChoices));
  t.push_back(List("rs232.parity", kProjectorLineFrame, kLineParityMask, kParityChoices));
  // A list rather than a Bit, so files name the protocol instead of true or false; it shares its
  // byte with rs232.show_as_text.
  t.push_back(List("projector.control", kProjectorFlags, kProjectorPjlink, kControlChoices));
  t.push_back(Bit("rs232.show_as_text", kProjectorFlags, kProjectorShowAsText));
  t.push_back(Ipv4("pjlink.address", kPjlinkAddress));
  t.push_back(Port("pjlink.port", kPjlinkPort));
  // Names count from 1 and offsets from 0: pjlink.input3 starts two input sizes after
  // kPjlinkInputs.
  for (int i = 0; i < kPjlinkInputCount; ++i) {
    t.push_back({Keep("pjlink.input" + std::to_string(i + 1)), Kind::kChars,
                 kPjlinkInputs + kPjlinkInputSize * i, kPjlinkInputSize, kWhole, Identity::kNone});
  }
  t.push_back(List("pjlink.av_mute", kPjlinkAvMute, kWhole, kAvMuteChoices));
  t.push_back(Text("projector.name", kProjectorName, kProjectorNameSize));
  // Each record gives three rows; k = 2 gives rs232.input1.count, .interval and .command.
  // ProtocolFileRefusals looks up the command names and dereferences the result unchecked, so a
  // renamed record must be renamed there too.
  for (int k = 0; k < kRs232RecordCount; ++k) {
    const std::string row = "rs232." + std::string(kRecordNames[k]);
    const int record = Rs232RecordOffset(k);
    t.push_back(List(Keep(row + ".count"), record + kRecordTiming, kRecordCountMask, kSendCountChoices));
    t.push_back(List(Keep(row + ".interval"), record + kRecordTiming, kRecordIntervalMask, kIntervalChoices));
    // Spans from the length byte to the end of the record, so a command's length and bytes are one
    // setting.
    t.push_back({Keep(row + ".command"), Kind::kCommand, record + kRecordLength,
                 kRs232RecordSize - kRecordLength, kWhole, Identity::kNone});
  }

  // A bool with the full mask: it takes a whole byte, unlike the single flags above.
  t.push_back(Bit("web.enabled", kWebMonitoring, kWhole));
  t.push_back(Port("web.port", kMonitorPort));
  t.push_back(Text("web.host", kMonitorHost, kMonitorHostSize));
  t.push_back(Text("web.path", kMonitorPath, kMonitorPathSize));
  t.push_back(Text("web.index", kUniqueIndex, kUniqueIndexSize, Identity::kNetwork));
  return t;
}

}  // namespace

std::span<const Setting> AllSettings() {
  // Built on first use and never changed afterwards, so pointers and spans into it stay valid
  // while the program runs.
  static const std::vector<Setting> table = BuildTable();
  return table;
}

// A linear search in which the first match wins, so a duplicate name would hide the later row.
// Callers passing a name that a user typed must handle null.
const Setting* FindSetting(std::string_view name) {
  for (const Setting& s : AllSettings()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Without a default case, a compiler that checks enum switches can point out a kind added but not
// named here.
std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::kBool: return "bool";
    case Kind::kNumber: return "number";
    case Kind::kIpv4: return "ipv4";
    case Kind::kMac: return "mac";
    case Kind::kText: return "text";
    case Kind::kChoice: return "choice";
    case Kind::kCommand: return "command";
    case Kind::kChars: return "chars";
  }
  return "?";
}

std::string_view IdentityName(Identity identity) {
  switch (identity) {
    case Identity::kNone: return "";
    case Identity::kMac: return "mac";
    case Identity::kNetwork: return "network";
  }
  return "";
}

}  // namespace config
