/*
 * Builds an address control from four line edits in a frame, with the digits in the fields as its
 * only state. Setters write the fields and getters parse them again on each call. The event filter
 * installed on every field handles moving between them and reports when focus leaves the whole
 * control. CommitField cuts a field to 255 whenever the user moves on, by typing, by key or by a
 * focus change.
 */
#include "ui/ip_address_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace ui {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(0);
  // One validator serves all four fields. It limits the length, not the value: "300" can be typed
  // and stays until CommitField runs.
  auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      layout->addWidget(dot);
    }
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setValidator(validator);
    field->setMinimumWidth(1);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &IpAddressEdit::AddressEdited);
    // textEdited comes from the user's typing only, so filling the fields from the program does
    // not move the focus; textChanged above covers both. The next field is looked up when the
    // signal arrives, after the constructor has filled fields_.
    connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      if (text.size() == 3 && i < 3) {
        CommitField(i);
        fields_[i + 1]->setFocus(Qt::TabFocusReason);
        fields_[i + 1]->selectAll();
      }
    });
    fields_[i] = field;
    layout->addWidget(field, 1);
  }
  // Giving focus to the control puts it in the first field.
  setFocusProxy(fields_[0]);
}

void IpAddressEdit::SetAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  SetAddress(std::array<std::uint8_t, 4>{a, b, c, d});
}

void IpAddressEdit::SetAddress(const std::array<std::uint8_t, 4>& bytes) {
  for (int i = 0; i < 4; ++i) fields_[i]->setText(QString::number(bytes[i]));
}

void IpAddressEdit::SetAddress(std::uint32_t address) {
  // 0xC0A80001 becomes 192, 168, 0, 1; each cast keeps the low eight bits.
  SetAddress(static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
             static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address));
}

std::array<std::uint8_t, 4> IpAddressEdit::GetAddressBytes() const {
  std::array<std::uint8_t, 4> bytes{};
  // A field still being edited may hold more than 255, so the value is cut here too: "999" reads
  // as 255. Empty text converts to 0.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(std::min(fields_[i]->text().toInt(), 255));
  return bytes;
}

std::uint32_t IpAddressEdit::GetAddress() const {
  const auto b = GetAddressBytes();
  // Widening to 32 unsigned bits first keeps a first byte of 128 or more from shifting into the
  // sign bit of an int.
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

int IpAddressEdit::NonBlankFields() const {
  int n = 0;
  for (const QLineEdit* field : fields_) n += field->text().isEmpty() ? 0 : 1;
  return n;
}

void IpAddressEdit::ClearAddress() {
  for (QLineEdit* field : fields_) field->clear();
}

QString IpAddressEdit::Text() const {
  QStringList parts;
  for (const QLineEdit* field : fields_) parts << field->text();
  return parts.join(u'.');
}

void IpAddressEdit::SetText(const QString& text) {
  const QStringList parts = text.split(u'.');
  // The values are collected first and written only when every part is valid. With a part count
  // other than four they stay empty, which blanks the control. "1..3.4" leaves the second field
  // empty, and "007" is stored as "7".
  std::array<QString, 4> values;
  if (parts.size() == 4) {
    for (int i = 0; i < 4; ++i) {
      bool ok = false;
      const int value = parts[i].trimmed().toInt(&ok);
      if (!parts[i].trimmed().isEmpty() && (!ok || value < 0 || value > 255)) return ClearAddress();
      values[i] = parts[i].trimmed().isEmpty() ? QString() : QString::number(value);
    }
  }
  for (int i = 0; i < 4; ++i) fields_[i]->setText(values[i]);
}

int IpAddressEdit::FieldIndex(QObject* object) const {
  for (int i = 0; i < 4; ++i) {
    if (fields_[i] == object) return i;
  }
  return -1;
}

void IpAddressEdit::CommitField(int index) {
  QLineEdit* field = fields_[index];
  if (!field->text().isEmpty() && field->text().toInt() > 255) field->setText(QStringLiteral("255"));
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = FieldIndex(watched);
  if (index < 0) return QFrame::eventFilter(watched, event);
  if (event->type() == QEvent::FocusOut) {
    CommitField(index);
    QWidget* now = QApplication::focusWidget();
    // Moving to another of the four fields is not leaving, since the new focus widget is then
    // inside this control. No focus widget at all counts as leaving.
    if (now == nullptr || !isAncestorOf(now)) emit FocusLeft();
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool at_end = fields_[index]->cursorPosition() == fields_[index]->text().size();
    const bool at_start = fields_[index]->cursorPosition() == 0;
    // A dot moves on from any cursor position, the right arrow only from the end of the text. In
    // the last field both go to the line edit as usual.
    if ((key->text() == QStringLiteral(".") || (key->key() == Qt::Key_Right && at_end)) && index < 3) {
      CommitField(index);
      fields_[index + 1]->setFocus(Qt::TabFocusReason);
      fields_[index + 1]->selectAll();
      // Consumes the key, so the line edit does not act on it as well.
      return true;
    }
    // With text selected, Left and Backspace belong to the field, which collapses or deletes the
    // selection.
    if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Backspace) && at_start && index > 0 &&
        !fields_[index]->hasSelectedText()) {
      fields_[index - 1]->setFocus(Qt::BacktabFocusReason);
      fields_[index - 1]->setCursorPosition(fields_[index - 1]->text().size());
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace ui
