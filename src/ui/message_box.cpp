/*
 * Translates Windows-style type flags into a QMessageBox and its result back into an ID code. An
 * installed handler is asked first and gets the flags unconverted, with no box being created. The
 * low four bits of the type choose the buttons and the next four the icon, so each group is masked
 * out before it is compared.
 */
#include "ui/message_box.h"

#include <QMessageBox>

#include "ui/notifications.h"

namespace ui {
namespace {

MessageBoxHandler& InstalledMessageBoxHandler() {
  static MessageBoxHandler handler;
  return handler;
}

QMessageBox::Icon IconOf(unsigned type) {
  // The icon is a value, not a set of flags: MB_ICONWARNING (0x30) contains the bits of both
  // MB_ICONERROR and MB_ICONQUESTION, so only whole values can be compared.
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int AnswerOf(QMessageBox::StandardButton button, unsigned type) {
  switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default:
      // Closed without a button.
      if ((type & 0xF) == MB_OK) return IDOK;
      if ((type & 0xF) == MB_YESNO) return IDNO;
      return IDCANCEL;
  }
}

}  // namespace

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type) {
  if (InstalledMessageBoxHandler()) return InstalledMessageBoxHandler()(MessageBoxRequest{text, caption, type});
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  // The escape button is what Esc or closing the window presses: Cancel if there is one, otherwise
  // No, otherwise OK.
  QMessageBox::StandardButton escape = QMessageBox::Ok;
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    case MB_YESNOCANCEL:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; escape = QMessageBox::No; break;
    default: break;
  }
  QMessageBox box(IconOf(type), caption, text, buttons, parent);
  box.setEscapeButton(escape);
  // The second-button flag takes effect only for Yes/No boxes.
  if ((type & MB_DEFBUTTON2) != 0 && (type & 0xF) == MB_YESNO) box.setDefaultButton(QMessageBox::No);
  box.exec();
  return AnswerOf(box.standardButton(box.clickedButton()), type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(InstalledMessageBoxHandler());
  InstalledMessageBoxHandler() = std::move(handler);
  return previous;
}

int MessageBoxWithCaptionLine(QWidget* parent, const QString& text, unsigned type) {
  // The first line is never the caption: a text of one line is all message.
  const qsizetype cut = text.lastIndexOf(u'\n');
  // "a\nb\nc" splits into the message "a\nb" and the caption "c". A text whose only newline comes
  // first would leave an empty message, so it is shown whole without a caption.
  if (cut <= 0) return MessageBox(parent, text, QString(), type);
  return MessageBox(parent, text.left(cut), text.mid(cut + 1), type);
}

}  // namespace ui
