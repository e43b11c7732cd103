/*
 * Judges whether values would cut the controller off its network and whether given texts can be
 * stored. NetworkOf gathers the network settings of an image, and CutOffProblems applies the rules
 * to them. Whole configurations are judged by their image, partial ones by filling the gaps with
 * harmless values. Comparing the problems before and after leaves those an edit adds.
 */
#include "config/value_checks.h"

#include <algorithm>

#include "config/setting_values.h"

namespace config {

namespace {

// The result is dereferenced unchecked, so a name used here must be in the settings table;
// renaming a setting there means changing it here.
const Setting& Named(const char* name) { return *FindSetting(name); }

template <typename Bytes>
void CopyBytes(const Image& image, const Setting& setting, Bytes& into) {
  // The count comes from the target, not from the setting, so the two must have the same size.
  std::copy_n(image.begin() + setting.offset, into.size(), into.begin());
}

std::vector<NetworkProblem> Added(const std::vector<NetworkProblem>& before, const std::vector<NetworkProblem>& after) {
  std::vector<NetworkProblem> added;
  for (const NetworkProblem problem : after)
    if (std::find(before.begin(), before.end(), problem) == before.end()) added.push_back(problem);
  return added;
}

// The settings a problem is judged from: a profile that leaves one of them unnamed can't
// be said to cause it.
std::vector<const Setting*> InputsOf(NetworkProblem problem) {
  switch (problem) {
    case NetworkProblem::kMacGroup: return {&Named("network.mac")};
    case NetworkProblem::kIpUnusable: return {&Named("network.ip")};
    case NetworkProblem::kMaskUnusable: return {&Named("network.subnet_mask")};
    case NetworkProblem::kGatewayUnusable: return {&Named("network.gateway")};
    case NetworkProblem::kGatewayOutsideSubnet:
      // The gateway must stay last: SettingOf takes the last entry as the setting the problem is
      // about.
      return {&Named("network.ip"), &Named("network.subnet_mask"), &Named("network.gateway")};
  }
  return {};
}

}  // namespace

NetworkSettings NetworkOf(const Image& image) {
  NetworkSettings network;
  CopyBytes(image, Named("network.mac"), network.mac);
  CopyBytes(image, Named("network.ip"), network.ip);
  CopyBytes(image, Named("network.subnet_mask"), network.mask);
  CopyBytes(image, Named("network.gateway"), network.gateway);
  // Only "true" counts as a dynamic address. A raw value such as "#2" counts as fixed, so the
  // address checks still apply.
  network.fixed_address = ValueText(Named("network.dhcp"), image) != "true";
  return network;
}

std::vector<NetworkProblem> NewCutOffProblems(const Image& before, const Image& after) {
  return Added(CutOffProblems(NetworkOf(before)), CutOffProblems(NetworkOf(after)));
}

std::vector<NetworkProblem> ProfileCutOffProblems(const std::vector<NamedValue>& named) {
  // Unnamed values are taken as ones that cause nothing; the problems that need them are
  // dropped below.
  Image image{};
  ApplyValueText(Named("network.mac"), image, "00:00:00:00:00:01", nullptr);
  ApplyValueText(Named("network.ip"), image, "10.0.0.2", nullptr);
  ApplyValueText(Named("network.subnet_mask"), image, "255.0.0.0", nullptr);
  ApplyValueText(Named("network.gateway"), image, "10.0.0.1", nullptr);
  // Named values go over the harmless ones, so this must come after them. A value that can't be
  // stored leaves the harmless one in place.
  for (const NamedValue& n : named) ApplyValueText(*n.setting, image, n.value, nullptr);
  const auto is_named = [&named](const Setting* s) {
    return std::any_of(named.begin(), named.end(), [s](const NamedValue& n) { return n.setting == s; });
  };
  std::vector<NetworkProblem> problems;
  for (const NetworkProblem problem : CutOffProblems(NetworkOf(image))) {
    const std::vector<const Setting*> inputs = InputsOf(problem);
    // A gateway outside the subnet is kept only if address, mask and gateway are all named;
    // otherwise it may come from the fill-in values. Settings are compared by pointer, which works
    // because both sides point into the one table.
    if (std::all_of(inputs.begin(), inputs.end(), is_named)) problems.push_back(problem);
  }
  return problems;
}

std::vector<NetworkProblem> CutOffProblemsOf(const Configuration& configuration) {
  if (configuration.IsPartial()) return ProfileCutOffProblems(configuration.settings);
  return CutOffProblems(NetworkOf(configuration.ApplyTo(*configuration.image)));
}

std::vector<NetworkProblem> NewCutOffProblems(const Configuration& before, const Configuration& after) {
  return Added(CutOffProblemsOf(before), CutOffProblemsOf(after));
}

const Setting& SettingOf(NetworkProblem problem) { return *InputsOf(problem).back(); }

std::vector<Refusal> RefusedValues(const std::vector<GivenValue>& values) {
  std::vector<Refusal> refused;
  for (const GivenValue& value : values) {
    // A blank image will do, because the parsers judge the text and the setting, not the bytes
    // already stored.
    Image scratch{};
    Refusal why;
    if (StoreValueText(*value.setting, scratch, value.text, why)) continue;
    why.setting = value.setting;
    refused.push_back(std::move(why));
  }
  return refused;
}

}  // namespace config
