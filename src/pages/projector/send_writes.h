#pragma once
// Hands block writes to the document in order, each with the default wait.
#include <vector>

#include "projector/command_set.h"

class CMainDoc;

namespace projector {

void SendWrites(CMainDoc& document, const std::vector<BlockWrite>& writes);

}  // namespace projector
