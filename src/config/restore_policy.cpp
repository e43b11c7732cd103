/*
 * Decides from a setting's identity, the file's origin and the user's wishes whether a restore
 * writes it.
 */
#include "config/restore_policy.h"

#include "config/configuration_file.h"

namespace config {

bool FromThisController(std::string_view file_mac, const Image& controller) {
  // Compared as text, so the file's MAC must be spelled just as MacText writes it.
  return !file_mac.empty() && file_mac == MacText(controller);
}

bool RestoredByDefault(const Setting& setting, bool from_this_controller, IdentityWanted wanted) {
  switch (setting.identity) {
    case Identity::kMac: return wanted.mac;
    case Identity::kNetwork: return from_this_controller || wanted.network;
    case Identity::kNone: break;
  }
  return true;
}

}  // namespace config
