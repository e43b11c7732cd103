#pragma once
// Hands block writes to the controller proxy in order, each with the default wait.
#include <vector>

#include "projector/command_set.h"

namespace projector {

void SendWrites(const std::vector<BlockWrite>& writes);

}  // namespace projector
