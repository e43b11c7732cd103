#pragma once
// IPv4 address field: four fields of 0-255 between dots. The control is blank when every
// field is empty; a blank field reads as 0. Typing three digits or a dot moves on to the
// next field; a value above 255 is cut to 255 when the field is left.
#include <QFrame>
#include <array>
#include <cstdint>

class QLineEdit;

namespace ui {

class IpAddressEdit : public QFrame {
  Q_OBJECT
 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  void SetAddress(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
  void SetAddress(const std::array<std::uint8_t, 4>& bytes);
  // First field in the high byte, as MAKEIPADDRESS.
  void SetAddress(std::uint32_t address);
  std::array<std::uint8_t, 4> GetAddressBytes() const;
  std::uint32_t GetAddress() const;
  int NonBlankFields() const;
  bool IsBlank() const { return NonBlankFields() == 0; }
  void ClearAddress();

  // "a.b.c.d", empty fields left empty.
  QString Text() const;
  // Takes up to four dotted numbers; anything else leaves the fields blank.
  void SetText(const QString& text);

 signals:
  void AddressEdited();  // any field's text changed, by the user or the program
  void FocusLeft();      // focus moved from the control to somewhere else

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int FieldIndex(QObject* object) const;
  void CommitField(int index);

  std::array<QLineEdit*, 4> fields_{};
};

}  // namespace ui
