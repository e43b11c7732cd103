#include "pages/not_set_fields.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "config/setting_names.h"
#include "document/CMainDoc.h"
#include "ui/combo_box.h"
#include "ui/ip_address_edit.h"
#include "ui/template_dialog.h"

namespace pages {
namespace {

// A half-checked box becomes an ordinary one at the user's first click on it: the click
// checks it, and from then on it only ever toggles.
void ShowHalfChecked(QCheckBox* box) {
  box->setTristate(true);
  box->setCheckState(Qt::PartiallyChecked);
  if (box->property("not_set_hooked").toBool()) return;
  box->setProperty("not_set_hooked", true);
  QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
}

void ShowControlNotSet(ui::TemplateDialog& page, int id) {
  QWidget* control = page.Control(id);
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    ShowHalfChecked(box);
  } else if (qobject_cast<QRadioButton*>(control) != nullptr) {
    page.SetCheck(id, false);
  } else if (auto* address = qobject_cast<ui::IpAddressEdit*>(control)) {
    address->ClearAddress();
  } else if (auto* list = qobject_cast<ui::ComboBox*>(control)) {
    list->SetCurSel(-1);
  } else if (qobject_cast<QLineEdit*>(control) != nullptr) {
    page.SetText(id, QString());
  }
}

// The user's own edit of the control names its setting: a value equal to the image's
// (0 typed into an empty field, the first entry of a list) would otherwise stay unnamed
// and be left out of the saved profile. Hooked once a control.
void NameOnUserEdit(ui::TemplateDialog& page, int id, CMainDoc& document, std::string_view setting) {
  QWidget* control = page.Control(id);
  if (control == nullptr || control->property("not_set_names").toBool()) return;
  control->setProperty("not_set_names", true);
  auto name = [&document, setting] { document.NameSetting(setting); };
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    QObject::connect(box, &QCheckBox::clicked, box, name);
  } else if (auto* option = qobject_cast<QRadioButton*>(control)) {
    QObject::connect(option, &QRadioButton::clicked, option, name);
  } else if (auto* address = qobject_cast<ui::IpAddressEdit*>(control)) {
    // Its signal also fires when the program fills it: only a field the user has focused counts.
    QObject::connect(address, &ui::IpAddressEdit::AddressEdited, address, [address, name] {
      if (address->hasFocus() || address->isAncestorOf(QApplication::focusWidget())) name();
    });
  } else if (auto* list = qobject_cast<ui::ComboBox*>(control)) {
    QObject::connect(list, &QComboBox::activated, list, name);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, name);
  }
}

}  // namespace

void ShowNotSet(ui::TemplateDialog& page, CMainDoc& document, const std::vector<SettingControl>& controls) {
  for (const SettingControl& control : controls) {
    if (auto* box = page.ControlAs<QCheckBox>(control.id); box && box->isTristate() && document.IsSet(control.setting))
      box->setTristate(false);
    if (!document.IsSet(control.setting)) {
      ShowControlNotSet(page, control.id);
      NameOnUserEdit(page, control.id, document, control.setting);
    }
  }
}

std::string_view SettingNameAt(int offset, unsigned bits) {
  for (const config::Setting& s : config::AllSettings()) {
    if (offset >= s.offset && offset < s.offset + s.size && (s.mask & bits) != 0) return s.name;
  }
  return {};
}

}  // namespace pages
