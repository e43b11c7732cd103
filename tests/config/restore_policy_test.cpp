// The one rule for which settings a restore writes unless the user says otherwise.
#include "config/restore_policy.h"

#include <gtest/gtest.h>

#include "config/setting_values.h"

namespace {

using config::Identity;

// Returns the first setting of that identity, so the table below can name kinds instead of
// particular settings. It throws when there is none, which ends the test with a clear reason.
const config::Setting& OneOf(Identity identity) {
  for (const config::Setting& setting : config::AllSettings())
    if (setting.identity == identity) return setting;
  throw std::logic_error("no setting of that identity");
}

TEST(RestorePolicy, TheMacOnlyWhenAskedTheNetworkIdentityOnlyBackHome) {
  // `{}` means that nothing was asked for, and naming one field leaves the other at its default.
  // The two wishes are independent: asking for the network identity does not bring the MAC along,
  // nor the other way round.
  const struct {
    Identity identity;
    bool from_this_controller;
    config::IdentityWanted wanted;
    bool written;
  } cases[] = {
      {Identity::kNone, false, {}, true},
      {Identity::kNone, true, {}, true},
      {Identity::kMac, false, {}, false},
      {Identity::kMac, true, {}, false},  // even its own MAC: a copied one clashes
      {Identity::kMac, false, {.mac = true}, true},
      {Identity::kMac, false, {.network = true}, false},
      {Identity::kNetwork, false, {}, false},
      {Identity::kNetwork, true, {}, true},
      {Identity::kNetwork, false, {.network = true}, true},
      {Identity::kNetwork, false, {.mac = true}, false},
  };
  for (const auto& c : cases) {
    const config::Setting& setting = OneOf(c.identity);
    EXPECT_EQ(config::RestoredByDefault(setting, c.from_this_controller, c.wanted), c.written)
        << setting.name << " from this controller " << c.from_this_controller << " mac " << c.wanted.mac
        << " network " << c.wanted.network;
  }
}

// The controller's MAC is set first, then compared with the one a file names. One differing digit,
// 5F for 5E, already makes it another controller's file.
TEST(RestorePolicy, AFileIsThisControllersOnlyWhenItNamesItsMac) {
  config::Image controller{};
  ASSERT_TRUE(config::SetByName("network.mac", controller, "00:1A:2B:3C:4D:5E", nullptr));
  EXPECT_TRUE(config::FromThisController("00:1A:2B:3C:4D:5E", controller));
  EXPECT_FALSE(config::FromThisController("00:1A:2B:3C:4D:5F", controller));
  EXPECT_FALSE(config::FromThisController("", controller));  // says nothing of where it came from
}

}  // namespace
