#pragma once
// The checks every way of putting values into a controller or a file goes through: `set`,
// `restore`, the window's restore, offline editing and the protocol file import. A value a
// person cannot write is refused; network settings that would cut the controller off its
// network are refused unless the user insists (--force, or a Yes in the window).
#include <string>
#include <vector>

#include "config/configuration_file.h"
#include "config/network_rules.h"
#include "config/refusal.h"

namespace config {

// The network settings of an image, as the cut-off rule reads them.
NetworkSettings NetworkOf(const Image& image);

// Cut-off problems that `after` has and `before` has not: a controller already cut off in
// one way is not refused for staying so.
std::vector<NetworkProblem> NewCutOffProblems(const Image& before, const Image& after);

// A partial profile with no controller under it: the problems its named values cause
// whatever they are applied to. Unnamed addresses count as fine; addressing counts as
// fixed unless the profile names network.dhcp on.
std::vector<NetworkProblem> ProfileCutOffProblems(const std::vector<NamedValue>& named);

// The problems of a configuration on its own: by its image when whole, by its named values
// when partial.
std::vector<NetworkProblem> CutOffProblemsOf(const Configuration& configuration);

// What an edit of `before` into `after` adds: by the images of whole configurations, by
// the named values of partial profiles.
std::vector<NetworkProblem> NewCutOffProblems(const Configuration& before, const Configuration& after);

// The setting each problem is about (the gateway for one outside the subnet).
const Setting& SettingOf(NetworkProblem problem);

struct GivenValue {
  const Setting* setting;
  std::string text;
};

// Every value that cannot be stored, each with its setting named; empty when all can.
std::vector<Refusal> RefusedValues(const std::vector<GivenValue>& values);

}  // namespace config
