/*
 * Draws a progress bar whose text changes colour at the bar's edge. The range, overlay and colour
 * setters store values without repainting; SetPos compares the bar's width in pixels with the last
 * one to decide on a repaint, and paintEvent works out bar and text afresh from the stored state.
 * Both get the position through Fraction, which is where an empty range is caught.
 */
#include "pages/CProgTextCtrl.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

CProgTextCtrl::CProgTextCtrl(QWidget* parent) : QWidget(parent) {
  const QPalette& p = palette();
  bar_color_ = p.color(QPalette::Highlight);
  background_color_ = p.color(QPalette::Base);
  text_on_background_ = p.color(QPalette::Highlight);
  text_on_bar_ = p.color(QPalette::Base);
}

std::optional<double> CProgTextCtrl::Fraction() const {
  // A reversed range counts as empty too. The position is not limited here: 120 in 0..100 gives
  // 1.2, and paintEvent clamps the bar instead.
  if (min_ >= max_) return std::nullopt;
  return static_cast<double>(pos_ - min_) / static_cast<double>(max_ - min_);
}

int CProgTextCtrl::SetPos(int pos) {
  overlay_.clear();
  const int previous = pos_;
  pos_ = pos;
  // An empty range has no bar: count it as width 0 and percentage 0 instead of dividing by 0.
  const double fraction = Fraction().value_or(0.0);
  const int width = static_cast<int>(fraction * this->width());
  const int percent = static_cast<int>(fraction * 100.0);
  // Saves repaints that would not move the bar: with 200 pixels and a range of 0..1000, positions
  // 500 and 502 both give width 100.
  if (width == last_bar_width_ && percent != 0) return previous;
  last_bar_width_ = width;
  repaint();
  return previous;
}

void CProgTextCtrl::SetTextFont(const QFont& font) {
  QFont copy = font;
  copy.setWeight(QFont::Normal);
  text_font_ = copy;
  repaint();
}

QString CProgTextCtrl::FormatPercentText(const QString& window_text, int percent) {
  QString out;
  const QString number = QString::number(percent);
  for (qsizetype i = 0; i < window_text.size(); ++i) {
    if (window_text[i] == u'%' && i + 1 < window_text.size()) {
      // Pairs are consumed from the left: "Done %d" at 42 gives "Done 42%", while "%%d" gives "%d"
      // and no number.
      if (window_text[i + 1] == u'd') {
        out += number + u'%';
        ++i;
        continue;
      }
      if (window_text[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += window_text[i];
  }
  return out;
}

QString CProgTextCtrl::CurrentText() const {
  const auto fraction = Fraction();
  // Tested before the overlay, so an empty range hides the overlay text as well.
  if (!fraction) return {};
  if (!overlay_.isEmpty()) return overlay_;
  const int percent = static_cast<int>(*fraction * 100.0);
  return percent == 0 ? QString() : FormatPercentText(windowTitle(), percent);
}

void CProgTextCtrl::paintEvent(QPaintEvent* /*event*/) {
  const auto fraction = Fraction();
  if (!fraction) return;
  QPainter painter(this);
  const QRect client = rect();
  const QPalette& p = palette();
  painter.fillRect(client, p.color(QPalette::Base));
  // Sunken edge: shadow on the top and left, light on the bottom and right.
  const QColor shadow = p.color(QPalette::Dark);
  const QColor light = p.color(QPalette::Midlight);
  painter.fillRect(client.left(), client.top(), client.width() - 1, 1, shadow);
  painter.fillRect(client.left(), client.top(), 1, client.height() - 1, shadow);
  painter.fillRect(client.right(), client.top(), 1, client.height(), light);
  painter.fillRect(client.left(), client.bottom(), client.width(), 1, light);

  const QRect inner = client.adjusted(2, 2, -2, -2);
  const int bar_width = std::clamp(static_cast<int>(inner.width() * *fraction), 0, inner.width());
  const QRect bar(inner.left(), inner.top(), bar_width, inner.height());
  const QRect rest(inner.left() + bar_width, inner.top(), inner.width() - bar_width, inner.height());
  painter.fillRect(bar, bar_color_);
  painter.fillRect(rest, background_color_);

  const QString text = CurrentText();
  if (text.isEmpty()) return;
  painter.setFont(text_font_.value_or(font()));
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  // The text is drawn twice in the same rectangle so the glyphs line up; bar and rest divide that
  // rectangle without overlap, and each pass shows only in its own part.
  painter.setClipRect(bar);
  painter.setPen(text_on_bar_);
  painter.drawText(inner, flags, text);
  painter.setClipRect(rest);
  painter.setPen(text_on_background_);
  painter.drawText(inner, flags, text);
}

void CProgTextCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The stored width belongs to the old size; with -1 the next SetPos to a position inside the
  // range repaints.
  last_bar_width_ = -1;
}
