#include "pages/not_set_fields.h"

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

}  // namespace

void ShowNotSet(ui::TemplateDialog& page, const CMainDoc& document, const std::vector<SettingControl>& controls) {
  for (const SettingControl& control : controls) {
    if (auto* box = page.ControlAs<QCheckBox>(control.id); box && box->isTristate() && document.IsSet(control.setting))
      box->setTristate(false);
    if (!document.IsSet(control.setting)) ShowControlNotSet(page, control.id);
  }
}

std::string_view SettingNameAt(int offset, unsigned bits) {
  for (const config::Setting& s : config::AllSettings()) {
    if (offset >= s.offset && offset < s.offset + s.size && (s.mask & bits) != 0) return s.name;
  }
  return {};
}

}  // namespace pages
