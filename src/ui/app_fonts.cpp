#include "ui/app_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include "ui/dialog_units.h"

// Outside the namespace: the macro declares the resource's init function at this scope.
static void InitFontResource() { Q_INIT_RESOURCE(orvane_fonts); }

namespace ui {
namespace {

QString RegisterFromResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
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
  static const QString family = [] {
    InitFontResource();
    const QString regular = RegisterFromResource(QStringLiteral(":/orvane/fonts/NanumGothicCoding.ttf"));
    RegisterFromResource(QStringLiteral(":/orvane/fonts/NanumGothicCodingBold.ttf"));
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
  font.setPixelSize(MulDiv(point_size, ScreenDpiY(), 72));
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

QFont NormalFont() { return MakeFont(QString::fromUtf8(kDialogFaceName), 9, false); }
QFont BoldFont() { return MakeFont(QString::fromUtf8(kDialogFaceName), 9, true); }

}  // namespace ui
