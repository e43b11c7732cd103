// The status pictures, drawn at first use instead of shipped as image files.
#include "ui/bitmaps.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include "res/dialog_ids.h"

namespace ui {
namespace {

// 16x16 fits the 11x11 dialog-unit picture controls of the network page at the dialog font.
constexpr int kSize = 16;

QImage BlankImage() {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage Square(const QColor& fill, const QColor& edge) {
  QImage image = BlankImage();
  QPainter p(&image);
  p.fillRect(0, 0, kSize, kSize, fill);
  p.setPen(edge);
  p.drawRect(0, 0, kSize - 1, kSize - 1);
  return image;
}

QImage WarningTriangle() {
  QImage image = BlankImage();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPolygonF triangle({QPointF(8.0, 0.5), QPointF(15.5, 15.0), QPointF(0.5, 15.0)});
  p.setPen(QPen(QColor(140, 100, 0), 1.0));
  p.setBrush(QColor(255, 204, 0));
  p.drawPolygon(triangle);
  // The exclamation mark: a bar and a dot.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRectF(7.0, 5.0, 2.0, 5.5));
  p.drawRect(QRectF(7.0, 11.5, 2.0, 2.0));
  return image;
}

}  // namespace

QPixmap LoadBitmapResource(int id) {
  switch (id) {
    case IDB_STATUS_GREEN:
      return QPixmap::fromImage(Square(QColor(0, 176, 80), QColor(0, 110, 50)));
    case IDB_STATUS_WARNING:
      return QPixmap::fromImage(WarningTriangle());
    case IDB_STATUS_GREY:
      return QPixmap::fromImage(Square(QColor(160, 160, 160), QColor(110, 110, 110)));
    default:
      return QPixmap();
  }
}

}  // namespace ui
