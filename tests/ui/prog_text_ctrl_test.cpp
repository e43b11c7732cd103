// The text progress control, rendered and sampled: the text changes colour exactly at the
// bar's edge, no text at the minimum, the overlay text until the next SetPos, and repaints
// only when the bar's width changes.
#include <gtest/gtest.h>

#include "qstring_printer.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include "pages/CProgTextCtrl.h"
#include "ui/app_fonts.h"

namespace {

const QColor kBar(0, 0, 255);
const QColor kBackground(255, 255, 255);
const QColor kTextOnBar(255, 255, 0);
const QColor kTextOnBackground(255, 0, 0);

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class ProgTextCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont font = ui::NormalFont();
    font.setStyleStrategy(QFont::NoAntialias);  // exact colours to sample
    ctrl.SetTextFont(font);
    ctrl.SetBarColor(kBar);
    ctrl.SetBackgroundColor(kBackground);
    ctrl.SetTextColorOnBar(kTextOnBar);
    ctrl.SetTextColorOnBackground(kTextOnBackground);
    ctrl.SetWindowText("Word %d");
    ctrl.SetMinimum(0);
    ctrl.SetMaximum(200);
    // Narrow enough that the centred text straddles the bar's edge at a quarter.
    const int text_width = QFontMetrics(font).horizontalAdvance("Word 25%");
    ctrl.resize(text_width * 3 / 2 + 4, 24);
    ctrl.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl));
  }
  // Bar edge: the first pixel right of the bar.
  int BarEdge() const { return 2 + static_cast<int>((ctrl.width() - 4) * 0.25); }
  int Count(const QImage& image, int from_x, int to_x, const QColor& color) const {
    int n = 0;
    for (int y = 2; y < image.height() - 2; ++y) {
      for (int x = from_x; x < to_x; ++x) n += image.pixelColor(x, y) == color ? 1 : 0;
    }
    return n;
  }

  CProgTextCtrl ctrl;
};

TEST_F(ProgTextCtrlTest, TextChangesColourExactlyAtTheBarEdge) {
  ctrl.SetPos(50);
  EXPECT_EQ(ctrl.CurrentText(), "Word 25%");
  const QImage image = ctrl.grab().toImage();
  const int edge = BarEdge();
  const int right = ctrl.width() - 2;
  EXPECT_GT(Count(image, 2, edge, kTextOnBar), 0);
  EXPECT_GT(Count(image, edge, right, kTextOnBackground), 0);
  EXPECT_EQ(Count(image, 2, edge, kTextOnBackground), 0);
  EXPECT_EQ(Count(image, edge, right, kTextOnBar), 0);
  EXPECT_EQ(Count(image, 2, edge, kBackground), 0);
  EXPECT_EQ(Count(image, edge, right, kBar), 0);
  EXPECT_EQ(image.pixelColor(edge - 1, 2), kBar);
  EXPECT_EQ(image.pixelColor(edge, 2), kBackground);
}

TEST_F(ProgTextCtrlTest, NoTextAtTheMinimumButOverlayUntilNextSetPos) {
  ctrl.SetPos(0);
  EXPECT_EQ(ctrl.CurrentText(), "");
  QImage image = ctrl.grab().toImage();
  EXPECT_EQ(Count(image, 2, ctrl.width() - 2, kTextOnBackground), 0);

  ctrl.SetOverlayText("파일 선택");
  ctrl.repaint();
  image = ctrl.grab().toImage();
  EXPECT_GT(Count(image, 2, ctrl.width() - 2, kTextOnBackground), 0);
  ctrl.SetPos(100);
  EXPECT_EQ(ctrl.GetOverlayText(), "");
  EXPECT_EQ(ctrl.CurrentText(), "Word 50%");
}

TEST_F(ProgTextCtrlTest, RepaintsOnlyWhenTheBarWidthChangesOrAtZero) {
  PaintCounter counter;
  ctrl.installEventFilter(&counter);
  ctrl.SetPos(50);
  EXPECT_EQ(counter.paints, 1);
  ctrl.SetPos(51);  // same bar width, 25 %
  EXPECT_EQ(counter.paints, 1);
  EXPECT_EQ(ctrl.SetPos(200), 51);
  EXPECT_EQ(counter.paints, 2);
  ctrl.SetPos(0);
  ctrl.SetPos(0);  // 0 % always repaints
  EXPECT_EQ(counter.paints, 4);
  ctrl.resize(ctrl.width() + 10, ctrl.height());  // a new size forgets the last width
  counter.paints = 0;
  ctrl.SetPos(50);
  ctrl.SetPos(50);
  EXPECT_EQ(counter.paints, 1);
  ctrl.removeEventFilter(&counter);
}

TEST_F(ProgTextCtrlTest, EmptyRangeDrawsNothingAndDoesNotDivideByZero) {
  ctrl.SetMaximum(0);
  ctrl.SetPos(5);
  EXPECT_EQ(ctrl.CurrentText(), "");
  const QImage image = ctrl.grab().toImage();
  EXPECT_EQ(Count(image, 2, ctrl.width() - 2, kBar), 0);
}

TEST(ProgTextFormatTest, PercentText) {
  struct Case { const char* text; int percent; const char* out; };
  const Case cases[] = {
      {"Word %d", 25, "Word 25%"},
      {"%d / %d", 7, "7% / 7%"},
      {"100%% %d", 3, "100% 3%"},
      {"%s %d", 9, "%s 9%"},  // unknown conversions stay text instead of reading garbage
      {"trailing %", 1, "trailing %"},
      {"", 50, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CProgTextCtrl::FormatPercentText(c.text, c.percent), c.out) << c.text;
}

}  // namespace
