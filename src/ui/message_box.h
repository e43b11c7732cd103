#pragma once
// Message boxes with a message and a caption, answering IDOK, IDCANCEL, IDYES or IDNO.
// Tests (and any caller that must not block) install a handler that answers instead of
// showing a modal box.
#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum MessageBoxType : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,  // the second button (No of Yes/No) is the default
};

struct MessageBoxRequest {
  QString text;
  QString caption;
  unsigned type = MB_OK;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Shows the box (or asks the handler) and returns the button pressed. Closing the box
// counts as IDCANCEL, or as the only button's answer (IDOK, IDNO) when it has no cancel.
int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type = MB_OK);

// A box for a language text, whose last line is the box's caption ("message\ncaption").
int MessageBoxWithCaptionLine(QWidget* parent, const QString& text, unsigned type = MB_OK);

// Installs a handler (an empty one restores the real box); returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Installs a handler for the lifetime of the object.
class ScopedMessageBoxHandler {
 public:
  explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
      : previous_(SetMessageBoxHandler(std::move(handler))) {}
  ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(previous_)); }
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

 private:
  MessageBoxHandler previous_;
};

}  // namespace ui
