/*
 * Fetches texts from the current language as QStrings and sets them on the controls of a dialog by
 * walking its template.
 */
#include "pages/page_language.h"

#include "platform/language_texts.h"
#include "ui/template_dialog.h"

namespace pages {

QString LanguageText(std::string_view key) {
  return QString::fromStdString(platform::CurrentLanguage().GetText(key));
}

QString FormattedLanguageText(std::string_view key, std::initializer_list<platform::FormatArg> args) {
  return QString::fromStdString(platform::CurrentLanguage().GetFormattedText(key, args));
}

void ApplyTemplateTexts(ui::TemplateDialog& dialog) {
  for (const ui::ControlTemplate& control : dialog.Template().controls) {
    // An entry needs both an id to address it and a key; the null test must precede the look at
    // the first character.
    if (control.id == -1 || control.language_key == nullptr || control.language_key[0] == '\0') continue;
    dialog.SetText(control.id, LanguageText(control.language_key));
  }
}

}  // namespace pages
