/*
 * Converts between device paths and port numbers and splits the user's device list.
 * AssignPortNumbers asks FixedPortNumber first and falls back to a counter for the explicit range;
 * FixedPortDeviceName goes the other way for fixed numbers only. The functions share nothing but
 * the constant family table.
 */
#include "serial/port_number.h"

#include <algorithm>
#include <array>
#include <set>

namespace serial {

namespace {

struct Family {
  std::string_view prefix;
  int first;
};

constexpr std::array<Family, 3> kFamilies = {{
    {"ttyS", kFirstPort},
    {"ttyUSB", kFirstUsbPort},
    {"ttyACM", kFirstAcmPort},
}};
// Equals the distance between the first numbers of neighbouring families (1, 65, 129, 193), so the
// ranges touch without overlapping.
constexpr int kFamilySize = 64;

std::string_view LastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A device index as the kernel writes it: decimal, no sign, no leading zero.
int ParseIndex(std::string_view digits) {
  // Three digits at most keep value far from overflow; "07" is refused, "0" is accepted.
  if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) return -1;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int FixedPortNumber(std::string_view device_path) {
  const std::string_view name = LastComponent(device_path);
  for (const auto& family : kFamilies) {
    if (name.substr(0, family.prefix.size()) != family.prefix) continue;
    const int index = ParseIndex(name.substr(family.prefix.size()));
    // ttyUSB3 gives 65 + 3 = 68; ttyUSB64 is outside its family and ends up with 0.
    if (index >= 0 && index < kFamilySize) return family.first + index;
  }
  return 0;
}

std::string FixedPortDeviceName(int port) {
  for (auto it = kFamilies.rbegin(); it != kFamilies.rend(); ++it) {
    if (port >= it->first && port < it->first + kFamilySize && port < kFirstExplicitPort)
      return std::string(it->prefix) + std::to_string(port - it->first);
  }
  return {};
}

std::vector<PortEntry> AssignPortNumbers(const std::vector<std::string>& device_paths) {
  std::vector<PortEntry> entries;
  std::set<int> taken;
  int next_explicit = kFirstExplicitPort;
  for (const auto& path : device_paths) {
    int number = FixedPortNumber(path);
    if (number == 0 || taken.count(number) > 0) {
      // Skips only this device: a later one with a free fixed number still gets in.
      if (next_explicit > kLastPort) continue;
      number = next_explicit++;
    }
    taken.insert(number);
    entries.push_back({number, path});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
  return entries;
}

std::vector<std::string> SplitDeviceList(std::string_view list, std::string_view dev_root) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const auto colon = list.find(':');
    // Without a colon the count is npos, which takes the whole rest. "ttyUSB0::/dev/pts/7" yields
    // /dev/ttyUSB0 and /dev/pts/7.
    const std::string_view item = list.substr(0, colon);
    if (!item.empty()) {
      if (item.find('/') == std::string_view::npos)
        paths.push_back(std::string(dev_root) + "/" + std::string(item));
      else
        paths.emplace_back(item);
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return paths;
}

}  // namespace serial
