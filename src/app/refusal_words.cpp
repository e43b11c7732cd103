/*
 * Puts a refusal into words by giving the config module two callbacks, one for texts and one for
 * setting names. The callbacks are built once but look up the current language on each call, so a
 * language change takes effect.
 */
#include "app/refusal_words.h"

#include <algorithm>

#include "app/setting_labels.h"
#include "platform/language_texts.h"

namespace app {

QString RefusalWords(const config::Refusal& refusal) {
  static const config::RefusalWords words{
      [](std::string_view key) {
        std::string text = platform::CurrentLanguage().GetText(key);
        if (!text.empty()) return text;
        const auto& english = config::RefusalTexts();
        const auto it = std::find_if(english.begin(), english.end(),
                                     [key](const config::RefusalText& t) { return t.key == key; });
        // A key missing from the English table too is shown as it stands, so the message never
        // loses its reason.
        return it == english.end() ? std::string(key) : std::string(it->english);
      },
      [](const config::Setting& setting) {
        return SettingLabel(setting).toStdString() + " (" + std::string(setting.name) + ")";
      }};
  return QString::fromStdString(config::WordsOf(refusal, words));
}

QString FileRefusalText(const config::FileResult& result) {
  if (result.reason.key.empty() && result.reason.args.empty()) return QString::fromStdString(result.message);
  return QString::fromStdString(result.subject) + QStringLiteral(": ") + RefusalWords(result.reason);
}

}  // namespace app
