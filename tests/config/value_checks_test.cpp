/*
 * Tests checks on settings given as text: network values that would cut a controller off, values
 * that don't fit their setting, and protocol files with entries that can't be stored as written.
 * The network checks work either on a list of named values, judged by themselves, or on two whole
 * images, where just the newly added problems count. Refusals come back as data that EnglishWords
 * turns into messages, so the tests compare settings and wording separately.
 */
#include <gtest/gtest.h>

#include "config/protocol_checks.h"
#include "config/setting_values.h"
#include "config/value_checks.h"

namespace {

using config::NetworkProblem;
using P = NetworkProblem;

std::vector<config::NamedValue> Named(std::initializer_list<std::pair<const char*, const char*>> values) {
  std::vector<config::NamedValue> named;
  for (const auto& [name, value] : values) named.push_back({config::FindSetting(name), value});
  return named;
}

TEST(ProfileCutOffProblems, CountOnlyWhatTheNamedValuesCause) {
  const struct {
    const char* what;
    std::vector<config::NamedValue> named;
    std::vector<NetworkProblem> problems;
  } cases[] = {
      {"gateway and mask alone", Named({{"network.gateway", "255.255.255.255"}, {"network.subnet_mask", "255.0.255.0"}}),
       {P::kMaskUnusable, P::kGatewayUnusable}},
      {"a usable gateway without the address to judge it by", Named({{"network.gateway", "10.9.9.9"}}), {}},
      {"address, mask and gateway apart", Named({{"network.ip", "192.168.0.10"}, {"network.subnet_mask", "255.255.255.0"},
                                                {"network.gateway", "192.168.1.1"}}),
       {P::kGatewayOutsideSubnet}},
      {"DHCP named on", Named({{"network.dhcp", "true"}, {"network.ip", "0.0.0.0"}}), {}},
      {"DHCP named off", Named({{"network.dhcp", "false"}, {"network.ip", "0.0.0.0"}}), {P::kIpUnusable}},
      {"a multicast MAC counts on DHCP too", Named({{"network.dhcp", "true"}, {"network.mac", "01:00:5E:00:00:01"}}),
       {P::kMacGroup}},
      {"nothing of the network", Named({{"basic.beep", "false"}}), {}},
  };
  // Vector equality also fixes the order of the problems: the mask comes before the gateway in the
  // first case, although the gateway is named first.
  for (const auto& c : cases) EXPECT_EQ(config::ProfileCutOffProblems(c.named), c.problems) << c.what;
}

TEST(NewCutOffProblems, OnlyWhatTheChangeAdds) {
  config::Image before{};
  ASSERT_TRUE(config::SetByName("network.ip", before, "192.168.0.10", nullptr));
  ASSERT_TRUE(config::SetByName("network.subnet_mask", before, "255.255.255.0", nullptr));
  ASSERT_TRUE(config::SetByName("network.gateway", before, "192.168.0.1", nullptr));
  // Copying first leaves the gateway as the one difference between the images.
  config::Image after = before;
  ASSERT_TRUE(config::SetByName("network.gateway", after, "255.255.255.255", nullptr));
  EXPECT_EQ(config::NewCutOffProblems(before, after), std::vector<NetworkProblem>{P::kGatewayUnusable});
  // The bad gateway is in both images here, so it isn't new and must not be reported.
  EXPECT_TRUE(config::NewCutOffProblems(after, after).empty());
  // This problem involves address, mask and gateway, but it is pinned on the gateway. Comparing
  // addresses requires both lookups to give the same setting object.
  EXPECT_EQ(&config::SettingOf(P::kGatewayOutsideSubnet), config::FindSetting("network.gateway"));
}

TEST(RefusedValues, NameEverySettingAtFault) {
  // The first address has three parts instead of four, and 70000 is above the highest port, 65535.
  // The valid beep between them must not end the search or appear in the result.
  const auto refused = config::RefusedValues({{config::FindSetting("network.ip"), "1.2.3"},
                                              {config::FindSetting("basic.beep"), "true"},
                                              {config::FindSetting("web.port"), "70000"}});
  // ASSERT, because the lines below index both entries.
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(config::EnglishWords(refused[0]), "network.ip: expected an IPv4 address such as 192.168.0.10");
  EXPECT_EQ(refused[1].setting, config::FindSetting("web.port"));
}

TEST(ProtocolFileRefusals, RefuseWhatTheImportWouldStoreAsSomethingElse) {
  // Gives one "key: words" line for each refusal, so a case can check several refusals, and their
  // order, with a single string.
  const auto refusals = [](std::string serial_info, std::string command) {
    projector::ProtocolFileContents contents;
    contents.serial_info = std::move(serial_info);
    // Entry 0 is the command reported under the key POWER_ON. The others stay as constructed and
    // must add no refusals.
    contents.commands[0] = std::move(command);
    std::string words;
    for (const auto& r : config::ProtocolFileRefusals(contents)) words += std::string(r.key) + ": " + config::EnglishWords(r.why) + "\n";
    return words;
  };
  const struct {
    const char* serial_info;
    const char* command;
    const char* refused;  // empty: accepted
  } cases[] = {
      {"19200, 8, 2, 2", "A0 01 01 0d", ""},
      {"9600,9,1.5,1", "SP CR lf a Z ~ 7F", ""},  // every token the editor knows
      {"9600,8,1,0", "01  02 ", ""},             // blank tokens give nothing and lose nothing
      {"12345,8,1,0", "", "SERIAL_INFO: rs232.baud: expected one of 600, "},
      {"9600,7,3,0", "", "SERIAL_INFO: rs232.data_bits: expected one of 8, 9, not \"7\"\n"
                         "SERIAL_INFO: rs232.stop_bits: expected one of 1, 0.5, 2, 1.5, not \"3\""},
      {"9600,8,1,5", "", "SERIAL_INFO: rs232.parity: expected one of 0, 1, 2, not \"5\""},
      {"9600,8", "", "SERIAL_INFO: rs232.baud: expected one of"},
      {"9600,8,1,0", "A0 PWR ZZ", "POWER_ON: rs232.power_on.command: \"PWR\" is not a byte of two hexadecimal digits\n"
                                  "POWER_ON: rs232.power_on.command: \"ZZ\""},
      {"9600,8,1,0", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14",
       "POWER_ON: rs232.power_on.command: a command holds at most 19 bytes"},
      {"9600,8,1,0", "A0 가", "POWER_ON: rs232.power_on.command: only single-byte characters fit, not \"가\""},
      {"9600,8,1,0", "A0 \xFF", "POWER_ON: rs232.power_on.command: the text is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    const std::string words = refusals(c.serial_info, c.command);
    // Accepted cases need their own branch: find("") succeeds in any string, so the search below
    // would pass even with refusals present.
    if (*c.refused == '\0') {
      EXPECT_EQ(words, "") << c.serial_info << " / " << c.command;
    } else {
      // A substring search lets a case give just the start of a message, such as a list of allowed
      // values cut short.
      EXPECT_NE(words.find(c.refused), std::string::npos) << c.serial_info << " / " << c.command << "\n" << words;
    }
  }
}

}  // namespace
