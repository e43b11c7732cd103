#pragma once
// Bitmaps of the program's resources by id (315 green square, 316 warning triangle,
// 317 grey square). Defined with the resources; a null pixmap for an unknown id.
#include <QPixmap>

namespace ui {

QPixmap LoadBitmapResource(int id);

}  // namespace ui
