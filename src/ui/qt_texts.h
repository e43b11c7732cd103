#pragma once
// Qt's own words (the file dialogs' labels, the standard buttons of message boxes) in the
// language the window shows, from Qt's translations when they are installed.
#include <QString>

namespace ui {

// `locale` as "ko" or "en"; empty or unknown leaves Qt's built-in English. True when a
// translation was found and is in use.
bool UseQtTextsOf(const QString& locale);

}  // namespace ui
