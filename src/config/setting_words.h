#pragma once
// Settings and their values as a user reads them, in the current language: the label in
// place of the setting's file name, and on/off, the baud rate or the method name in place
// of the file's spelling of the value. The window's dialogs and the report share them.
#include <string>

#include "config/setting_names.h"

namespace config {

std::string SettingLabelWords(const Setting& setting);
// `value` as the configuration file writes it (ValueText).
std::string SettingValueWords(const Setting& setting, const std::string& value);

}  // namespace config
