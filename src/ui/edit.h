#pragma once
// Single-line edit with the styles the dialogs use: digits only and upper case apply to
// what the user types (text set by the program is taken as it is, as on Windows), read-only,
// and a character limit for typing.
#include <QLineEdit>

namespace ui {

class Edit : public QLineEdit {
  Q_OBJECT
 public:
  explicit Edit(QWidget* parent = nullptr);

  void SetDigitsOnly(bool on);
  // Typing takes hexadecimal digits only (text set by the program is not filtered).
  void SetHexOnly(bool on);
  void SetUpperCase(bool on);
  void SetReadOnly(bool on) { setReadOnly(on); }
  // Most characters the user can type; 0 restores the default (no practical limit).
  void SetLimitText(int limit);
  int GetLimitText() const { return maxLength(); }

 private:
  void UpdateValidator();

  bool digits_only_ = false;
  bool hex_only_ = false;
  bool upper_case_ = false;
};

}  // namespace ui
