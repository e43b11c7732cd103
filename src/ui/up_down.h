#pragma once
// Up-down control bound to a buddy edit. The position is clamped into the range; with
// "set buddy int" every position change writes the buddy's text as a decimal integer (only
// when the text differs, so a page that sets the position from the buddy's EN_UPDATE does
// not loop). Aligned right, it takes the right part of the buddy's rectangle and the buddy
// narrows by its width. With arrow keys, Up and Down in the buddy step the position.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace ui {

class UpDown : public QWidget {
  Q_OBJECT
 public:
  explicit UpDown(QWidget* parent = nullptr);

  void SetBuddy(QLineEdit* buddy);
  // Null once the buddy is gone (or is being destroyed).
  QLineEdit* GetBuddy() const { return qobject_cast<QLineEdit*>(buddy_.data()); }
  void SetAlignRight(bool on) { align_right_ = on; }
  void SetBuddyInt(bool on) { set_buddy_int_ = on; }
  void SetArrowKeys(bool on) { arrow_keys_ = on; }

  // Moves this control onto the right part of the buddy and narrows the buddy (align right).
  void AlignToBuddy();

  void SetRange(int lower, int upper);
  int GetLower() const { return lower_; }
  int GetUpper() const { return upper_; }
  // Clamps into the range; returns the previous position.
  int SetPos(int pos);
  int GetPos() const { return pos_; }

  // One step up (+1) or down (-1), as a click on an arrow or an arrow key does.
  void Step(int direction);

 signals:
  // The user moved the position (arrow click or key); not sent for SetPos.
  void PositionChanged(int pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Clamp(int value) const;
  void WriteBuddyInt();
  void ReadBuddyInt();

  // Kept as a QObject: events still arrive while the buddy is being destroyed, when it is
  // no longer a QLineEdit.
  QPointer<QObject> buddy_;
  QToolButton* up_;
  QToolButton* down_;
  int lower_ = 0;
  int upper_ = 100;
  int pos_ = 0;
  bool align_right_ = false;
  bool set_buddy_int_ = false;
  bool arrow_keys_ = false;
};

}  // namespace ui
