/*
 * Scales dialog template coordinates by the font's base units, with MulDiv doing all the rounding.
 */
#include "ui/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <cstdint>

namespace ui {

// Rounds on the magnitude and restores the sign afterwards: -7 * 1 / 2 becomes -((7 + 1) / 2) =
// -4. The 64-bit product keeps large factors from overflowing before the division.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogBaseUnits BaseUnitsFromFont(const QFont& font) {
  static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const QFontMetrics metrics(font);
  const int extent = metrics.horizontalAdvance(kAlphabet);
  // Halving after adding 1 rounds the average: an extent of 390 gives 15, then 16 / 2 = 8.
  return DialogBaseUnits{(extent / 26 + 1) / 2, metrics.height()};
}

QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  const int left = MulDiv(x, units.width, 4);
  // At width 7, x 2 and cx 1 give edges 4 and 5; converting cx alone would give 2 and overlap a
  // neighbour starting at 3.
  const int right = MulDiv(x + cx, units.width, 4);
  const int top = MulDiv(y, units.height, 8);
  const int bottom = MulDiv(y + cy, units.height, 8);
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace ui
