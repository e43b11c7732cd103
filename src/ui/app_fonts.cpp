/*
 * Registers two embedded faces with Qt and builds fonts from a face name and a point size.
 * MakeFont triggers the registration itself, so callers need not do it first, but a
 * QGuiApplication must exist by then.
 */
#include "ui/app_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "ui/dialog_units.h"
#include "ui/embedded_font_data.h"

namespace ui {
namespace {

QString RegisterFromMemory(std::string_view data) {
  // fromRawData does not copy, so the bytes behind data must outlive Qt's use of the font.
  const QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
  const int id = QFontDatabase::addApplicationFontFromData(bytes);
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

int ScreenDpiY() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

}  // namespace

QString RegisterEmbeddedFonts() {
  // Runs once per process; a failed registration is kept as an empty name and not tried again.
  static const QString family = [] {
    const QString regular = RegisterFromMemory(EmbeddedRegularFont());
    RegisterFromMemory(EmbeddedBoldFont());
    const QString korean = QString::fromUtf8(kDialogFaceName);
    if (!regular.isEmpty() && regular != korean) QFont::insertSubstitution(korean, regular);
    return regular;
  }();
  return family;
}

QFont MakeFont(const QString& face, int point_size, bool bold) {
  const QString family = RegisterEmbeddedFonts();
  const bool builtin = face == QString::fromUtf8(kDialogFaceName) || face == family;
  QFont font(builtin && !family.isEmpty() ? family : face);
  // At 96 dpi, 9 points give 9 * 96 / 72 = 12 pixels; at 120 dpi they give 15.
  font.setPixelSize(MulDiv(point_size, ScreenDpiY(), 72));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

QFont NormalFont() { return MakeFont(QString::fromUtf8(kDialogFaceName), 9, false); }
QFont BoldFont() { return MakeFont(QString::fromUtf8(kDialogFaceName), 9, true); }

}  // namespace ui
