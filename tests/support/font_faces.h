#pragma once
// Which faces really draw a text: a character missing from the asked-for font shows up
// as another family here, where QFontInfo would still name the font that was asked for.
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

namespace testing_support {

inline QStringList FacesDrawing(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList faces;
  for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
  return faces;
}

}  // namespace testing_support
