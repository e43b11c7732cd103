// The one rule for network settings that would cut the controller off.
#include "config/network_rules.h"

#include <gtest/gtest.h>

namespace {

using config::NetworkProblem;
using P = NetworkProblem;

// The MAC's first byte, 0x02, is even, so it is no group address and adds no problem of its own.
// `fixed_address` keeps its default, under which the addresses are checked.
config::NetworkSettings Fixed(config::Ipv4 ip, config::Ipv4 mask, config::Ipv4 gateway) {
  config::NetworkSettings s;
  s.mac = {0x02, 0x4F, 0x52, 0x00, 0x00, 0x01};
  s.ip = ip;
  s.mask = mask;
  s.gateway = gateway;
  return s;
}

TEST(NetworkRules, SettingsThatCutTheControllerOffAreNamed) {
  const struct {
    const char* what;
    config::NetworkSettings settings;
    std::vector<NetworkProblem> problems;
  } cases[] = {
      {"usable", Fixed({10, 0, 0, 9}, {255, 255, 255, 0}, {10, 0, 0, 1}), {}},
      {"gateway on a /16", Fixed({172, 16, 3, 9}, {255, 255, 0, 0}, {172, 16, 200, 1}), {}},
      {"gateway outside", Fixed({10, 0, 0, 9}, {255, 255, 255, 0}, {10, 0, 1, 1}), {P::kGatewayOutsideSubnet}},
      {"ip zero", Fixed({0, 0, 0, 0}, {255, 255, 255, 0}, {10, 0, 0, 1}), {P::kIpUnusable}},
      {"ip broadcast", Fixed({255, 255, 255, 255}, {255, 255, 255, 0}, {10, 0, 0, 1}), {P::kIpUnusable}},
      {"gateway zero", Fixed({10, 0, 0, 9}, {255, 255, 255, 0}, {0, 0, 0, 0}), {P::kGatewayUnusable}},
      {"gateway broadcast", Fixed({10, 0, 0, 9}, {255, 255, 255, 0}, {255, 255, 255, 255}), {P::kGatewayUnusable}},
      {"mask with a gap", Fixed({10, 0, 0, 9}, {255, 0, 255, 0}, {10, 0, 0, 1}), {P::kMaskUnusable}},
      {"mask blank", Fixed({10, 0, 0, 9}, {0, 0, 0, 0}, {10, 0, 0, 1}), {P::kMaskUnusable}},
      {"mask all ones", Fixed({10, 0, 0, 9}, {255, 255, 255, 255}, {10, 0, 0, 9}), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(config::CutOffProblems(c.settings), c.problems) << c.what;
}

TEST(NetworkRules, GroupMacIsAskedAboutEvenWithDhcp) {
  // Blank address, mask and gateway would each be a problem for a fixed address, so an empty
  // result shows that they are skipped.
  config::NetworkSettings s = Fixed({}, {}, {});
  s.fixed_address = false;  // addresses from DHCP: only the MAC counts
  EXPECT_TRUE(config::CutOffProblems(s).empty());
  // The lowest bit of the first byte marks a group address; it is set in both 0xFF and 0x01.
  for (const config::Mac mac : {config::Mac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, config::Mac{0x01, 0x00, 0x5E, 0, 0, 1}}) {
    s.mac = mac;
    EXPECT_EQ(config::CutOffProblems(s), std::vector<NetworkProblem>{P::kMacGroup});
  }
}

TEST(NetworkRules, EveryProblemHasALanguageKeyAndAnEnglishLine) {
  // Listed by hand, so a new problem has to be added here to be covered.
  for (P p : {P::kMacGroup, P::kIpUnusable, P::kMaskUnusable, P::kGatewayUnusable, P::kGatewayOutsideSubnet}) {
    EXPECT_TRUE(config::ProblemKey(p).starts_with("IDS_NETRULE_"));
    EXPECT_FALSE(config::ProblemText(p).empty());
  }
}

}  // namespace
