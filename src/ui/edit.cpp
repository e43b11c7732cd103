/*
 * Turns the style flags into one validator on the line edit. Each setter stores its flag and calls
 * UpdateValidator, which builds a filter from all the flags together, so they can be set in any
 * order and combined.
 */
#include "ui/edit.h"

#include <QValidator>
#include <cctype>

namespace ui {
namespace {

// Filters typing only: QLineEdit does not validate text given to setText().
class TypingFilter : public QValidator {
 public:
  TypingFilter(bool digits_only, bool hex_only, bool upper_case, QObject* parent)
      : QValidator(parent), digits_only_(digits_only), hex_only_(hex_only), upper_case_(upper_case) {}

  State validate(QString& input, int& /*pos*/) const override {
    // Changes the text in place, before the checks below look at it.
    if (upper_case_) input = input.toUpper();
    if (digits_only_) {
      for (const QChar c : input) {
        if (c < u'0' || c > u'9') return Invalid;
      }
    }
    if (hex_only_) {
      for (const QChar c : input) {
        // Non-ASCII characters are replaced by 'x', which is no hex digit, so they are refused and
        // isxdigit() gets only values it accepts.
        if (!std::isxdigit(c.unicode() < 0x80 ? c.toLatin1() : 'x')) return Invalid;
      }
    }
    return Acceptable;
  }

 private:
  bool digits_only_;
  bool hex_only_;
  bool upper_case_;
};

constexpr int kDefaultLimit = 32767;

}  // namespace

Edit::Edit(QWidget* parent) : QLineEdit(parent) {}

void Edit::SetDigitsOnly(bool on) {
  digits_only_ = on;
  UpdateValidator();
}

void Edit::SetHexOnly(bool on) {
  hex_only_ = on;
  UpdateValidator();
}

void Edit::SetUpperCase(bool on) {
  upper_case_ = on;
  UpdateValidator();
}

void Edit::SetLimitText(int limit) { setMaxLength(limit > 0 ? limit : kDefaultLimit); }

void Edit::UpdateValidator() {
  const QValidator* old = validator();
  setValidator(digits_only_ || hex_only_ || upper_case_
                   ? new TypingFilter(digits_only_, hex_only_, upper_case_, this)
                   : nullptr);
  // setValidator() does not delete the validator it replaces; the old one goes only after the edit
  // has stopped using it.
  delete old;
}

}  // namespace ui
