/*
 * Converts the config module's UTF-8 label and value words to QString, so that Qt code can show
 * them directly.
 */
#include "app/setting_labels.h"

#include "config/setting_words.h"

namespace app {

QString SettingLabel(const config::Setting& setting) {
  return QString::fromStdString(config::SettingLabelWords(setting));
}

QString SettingValueWords(const config::Setting& setting, const std::string& value) {
  return QString::fromStdString(config::SettingValueWords(setting, value));
}

}  // namespace app
