#pragma once
// Which settings a restore writes unless the user says otherwise: one rule for the
// window's preview, its restore and `orvane restore`.
#include <string_view>

#include "config/setting_names.h"

namespace config {

// The file was saved from this very controller: it names a MAC, and it is this one's. A
// file that names none counts as another controller's.
bool FromThisController(std::string_view file_mac, const Image& controller);

// What the user asked for beyond the default (--with-mac, --with-identity, a checked box).
struct IdentityWanted {
  bool mac = false;
  bool network = false;
};

// A copied MAC makes two boxes clash on the network, so it goes out only when asked for.
// A copied IP or unique index makes two rooms one, so the network identity goes back only
// to the controller the file came from, or when asked for. Everything else is written.
bool RestoredByDefault(const Setting& setting, bool from_this_controller, IdentityWanted wanted = {});

}  // namespace config
