#pragma once
// The window's question before network settings that would cut the controller off are
// written or taken in: every problem named, No the default.
#include <vector>

#include "config/network_rules.h"

class QWidget;

namespace app {

// True when there is nothing to ask, or the user answered Yes.
bool MayCutOff(QWidget* parent, const std::vector<config::NetworkProblem>& problems);

}  // namespace app
