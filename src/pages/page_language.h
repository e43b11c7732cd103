#pragma once
// Texts of the current language file as the pages show them.
#include <QString>
#include <initializer_list>
#include <string_view>

#include "platform/text_format.h"

namespace ui {
class TemplateDialog;
}

namespace pages {

// The text of `key` in the current language file; empty when the key, the file or the
// language is missing.
QString LanguageText(std::string_view key);
// The same with its printf-style fields filled in from `args`.
QString FormattedLanguageText(std::string_view key, std::initializer_list<platform::FormatArg> args);

// Sets every control of the dialog that its template gives a language key from that key,
// so a key the file lacks leaves its control blank.
void ApplyTemplateTexts(ui::TemplateDialog& dialog);

}  // namespace pages
