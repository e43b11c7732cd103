#pragma once
// Settings and their values as a user reads them: the label from the language file in
// place of the setting's file name, and on/off, the baud rate or the method name in place
// of the file's spelling of the value.
#include <QString>
#include <string>

#include "config/setting_names.h"

namespace app {

QString SettingLabel(const config::Setting& setting);
// `value` as the configuration file writes it (config::ValueText).
QString SettingValueWords(const config::Setting& setting, const std::string& value);

}  // namespace app
