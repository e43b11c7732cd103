/*
 * Puts values into a saved configuration without a controller. A partial profile has its list of
 * named values edited, while a whole configuration takes them in its image and is rebuilt from
 * that, so its named values and MAC follow the image.
 */
#include "config/offline_set.h"

#include <algorithm>
#include <cstring>

#include "config/setting_values.h"

namespace config {

namespace {

// The value as the program writes it ("true" for on, "1" for "1.0").
std::string Canonical(const Setting& setting, const std::string& value) {
  // Writing into an empty image and reading back yields the stored form of the value.
  Image scratch{};
  StoreValueText(setting, scratch, value, nullptr);
  return ValueText(setting, scratch);
}

}  // namespace

Configuration SetOffline(const Configuration& file, const std::vector<Assignment>& values) {
  if (file.IsPartial()) {
    Configuration profile = file;
    auto& named = profile.settings;
    for (const Assignment& a : values) {
      const auto it =
          std::find_if(named.begin(), named.end(), [&a](const NamedValue& n) { return n.setting == a.setting; });
      if (it != named.end()) {
        it->value = Canonical(*a.setting, a.value);
      } else {
        named.push_back({a.setting, Canonical(*a.setting, a.value)});
      }
    }
    // Setting pointers lead into the one table of AllSettings, so comparing addresses gives table
    // order.
    std::sort(named.begin(), named.end(), [](const NamedValue& x, const NamedValue& y) { return x.setting < y.setting; });
    return profile;
  }
  Image image = file.ApplyTo(*file.image);
  for (const Assignment& a : values) StoreValueText(*a.setting, image, a.value, nullptr);
  protocol::ControllerMemory memory{};
  std::memcpy(memory.image, image.data(), image.size());
  Configuration edited = ConfigurationOf(memory);
  // The rebuilt configuration comes from the image alone, so the firmware is carried over by hand.
  edited.firmware = file.firmware;
  return edited;
}

}  // namespace config
