#pragma once
// Dialog units to pixels, computed from the dialog font the way Windows does: the base
// width is the average width of the 52 letters of the alphabet, rounded; the base height is
// the font's height. x pixels = x * width / 4, y pixels = y * height / 8, edge by edge.
#include <QRect>

class QFont;

namespace ui {

struct DialogBaseUnits {
  int width = 0;   // average character width, pixels
  int height = 0;  // character height, pixels
};

// a * b / c rounded half away from zero, as the system's multiply-divide.
int MulDiv(int a, int b, int c);

DialogBaseUnits BaseUnitsFromFont(const QFont& font);

// Rectangle in dialog units (x, y, cx, cy) to pixels. The edges are converted separately,
// as MapDialogRect does, so that rectangles that touch in dialog units touch in pixels.
QRect DialogRectToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

}  // namespace ui
