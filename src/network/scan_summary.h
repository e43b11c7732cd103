#pragma once
// What a scan shows of a controller it has read: the fields an installer tells rooms by.
#include <string>

#include "protocol/settings_image.h"

namespace network {

struct ControllerSummary {
  std::string mac;       // "02:4F:52:10:20:30"
  std::string name;      // the projector name
  std::string index;     // the unique index the monitoring server knows the room by
  std::string firmware;  // "V2.1.2024"
  bool dhcp = false;     // automatic addressing, else a fixed address
};

ControllerSummary Summarize(const protocol::ControllerMemory& memory);

}  // namespace network
