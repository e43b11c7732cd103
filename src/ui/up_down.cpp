/*
 * Steps an integer through a range, with a line edit as its visible side. Arrow clicks and
 * filtered key presses both end in Step, which reads the edit, clamps, stores pos_, writes the
 * edit and then signals; SetPos clamps and writes without reading or signalling. The buddy has to
 * be set before AlignToBuddy, which does nothing without one.
 */
#include "ui/up_down.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QToolButton* button : {up_, down_}) {
    button->setArrowType(button == up_ ? Qt::UpArrow : Qt::DownArrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(button);
  }
  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDown::SetBuddy(QLineEdit* buddy) {
  if (buddy_) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_) buddy_->installEventFilter(this);
}

void UpDown::AlignToBuddy() {
  QLineEdit* buddy = GetBuddy();
  if (!buddy || !align_right_) return;
  const QRect rect = buddy->geometry();
  const int width = std::min(this->width(), rect.width());
  // QRect::right() is left + width - 1, hence the + 1. For a buddy at left 10, width 50, and an
  // up-down 16 wide, this starts at 44 and the buddy keeps 34. Each further call narrows the buddy
  // again.
  setGeometry(rect.right() + 1 - width, rect.top(), width, rect.height());
  buddy->setGeometry(rect.left(), rect.top(), rect.width() - width, rect.height());
}

void UpDown::SetRange(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
}

int UpDown::Clamp(int value) const {
  // std::clamp requires its low bound not to exceed the high one, so a range of 10 to 0 is put in
  // order first.
  return std::clamp(value, std::min(lower_, upper_), std::max(lower_, upper_));
}

int UpDown::SetPos(int pos) {
  const int previous = pos_;
  pos_ = Clamp(pos);
  WriteBuddyInt();
  return previous;
}

void UpDown::Step(int direction) {
  if (!isEnabled()) return;
  ReadBuddyInt();
  // A range given upside down runs the other way, as on Windows.
  const int delta = lower_ <= upper_ ? direction : -direction;
  const int next = Clamp(pos_ + delta);
  if (next == pos_) {
    // At the end of the range the text may still be wrong: with 0 to 100 and position 100, a typed
    // "250" is ignored and an up step writes "100" back.
    WriteBuddyInt();
    return;
  }
  // Stored before the write, because setText can run page code that reads the position.
  pos_ = next;
  WriteBuddyInt();
  emit PositionChanged(pos_);
}

void UpDown::WriteBuddyInt() {
  QLineEdit* buddy = GetBuddy();
  if (!buddy || !set_buddy_int_) return;
  const QString text = QString::number(pos_);
  if (buddy->text() != text) buddy->setText(text);
}

// What the user typed counts before stepping from it.
void UpDown::ReadBuddyInt() {
  QLineEdit* buddy = GetBuddy();
  if (!buddy || !set_buddy_int_) return;
  bool ok = false;
  const int typed = buddy->text().trimmed().toInt(&ok);
  if (ok && typed == Clamp(typed)) pos_ = typed;
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && arrow_keys_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ui
