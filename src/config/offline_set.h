#pragma once
// `orvane set --file`: values set into a saved configuration, with no controller.
#include <string>
#include <vector>

#include "config/configuration_file.h"

namespace config {

struct Assignment {
  const Setting* setting;
  std::string value;  // already checked to be storable
};

// A partial profile keeps naming just its settings: each value replaces the one it names
// or joins them, in table order. A whole configuration gets the values in its image, and
// every named value and the MAC from that image; the firmware it was saved from stays.
Configuration SetOffline(const Configuration& file, const std::vector<Assignment>& values);

}  // namespace config
