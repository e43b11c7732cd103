// The built-in dialog face: registered from memory, reached by its Korean name, and used for
// Korean text without falling back to another face.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QScreen>
#include <QRawFont>
#include <QTextLayout>

#include "support/font_faces.h"
#include "ui/app_fonts.h"
#include "ui/control_template.h"
#include "ui/template_dialog.h"

namespace {

TEST(FontsTest, KoreanTextIsDrawnWithTheBuiltInFace) {
  const QString family = ui::RegisterEmbeddedFonts();
  ASSERT_FALSE(family.isEmpty());
  EXPECT_EQ(ui::RegisterEmbeddedFonts(), family);  // once only

  const ui::ControlTemplate controls[] = {
      {1, ui::ControlKind::kStaticText, "컨트롤러의 네트워크를 설정할 수 있습니다.", 6, 6, 200, 8, ui::kNoStyle}};
  // The page asks for its font by kDialogFaceName, not by the registered family, so the family
  // check below shows that this name resolves to the embedded face.
  const ui::DialogTemplate dialog{9002, 220, 30, ui::kDialogFaceName, 9, controls};
  ui::TemplateDialog page(dialog);
  const QFont font = page.Control(1)->font();
  EXPECT_EQ(QFontInfo(font).family(), family);
  const QStringList faces = testing_support::FacesDrawing(page.GetText(1), font);
  // An empty list would let the loop below pass without comparing a single face.
  ASSERT_FALSE(faces.isEmpty());
  for (const QString& face : faces) EXPECT_EQ(face, family);

  // Looks in the font's own character map, independently of the layout above; 컨 is the first
  // syllable of the control's text.
  const QRawFont raw = QRawFont::fromFont(font);
  EXPECT_TRUE(raw.supportsCharacter(QChar(u'컨')));
}

TEST(FontsTest, ApplicationFontsAreNinePointsNormalAndBold) {
  const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
  const QFont normal = ui::NormalFont();
  const QFont bold = ui::BoldFont();
  // Points to pixels in whole numbers: a point is 1/72 inch, and adding 36, half the divisor,
  // rounds to nearest. At 96 dpi this gives 900 / 72 = 12; at 100 dpi, 936 / 72 = 13.
  EXPECT_EQ(normal.pixelSize(), (9 * dpi + 36) / 72);
  EXPECT_EQ(bold.pixelSize(), normal.pixelSize());
  // QFontInfo describes the font that was matched, so these lines check more than the weight
  // requested.
  EXPECT_EQ(QFontInfo(normal).weight(), QFont::Normal);
  EXPECT_EQ(QFontInfo(bold).weight(), QFont::Bold);
  EXPECT_EQ(QFontInfo(bold).family(), ui::RegisterEmbeddedFonts());
  // Either spelling of the face reaches the built-in one.
  EXPECT_EQ(QFontInfo(ui::MakeFont(ui::RegisterEmbeddedFonts(), 9)).family(), ui::RegisterEmbeddedFonts());
}

}  // namespace
