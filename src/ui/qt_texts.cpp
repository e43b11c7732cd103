/*
 * Swaps the one QTranslator that supplies Qt's own texts for that of another language, taking the
 * old one out first.
 */
#include "ui/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace ui {

bool UseQtTextsOf(const QString& locale) {
  static QTranslator* translator = nullptr;
  if (translator != nullptr) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
  }
  if (locale.isEmpty()) return false;
  auto next = std::make_unique<QTranslator>();
  // A failed load leaves no translator installed, and unique_ptr frees the unused one.
  if (!next->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  translator = next.release();
  return QCoreApplication::installTranslator(translator);
}

}  // namespace ui
