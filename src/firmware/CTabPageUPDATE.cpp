/*
 * Builds the update page from its dialog template, colours its texts and writes the version line
 * from the proxy's info block. The constructor, ApplyLanguage and outside callers all go through
 * ShowFirmwareVersion, which reads the proxy afresh on each call and keeps no copy of the version.
 */
#include "firmware/CTabPageUPDATE.h"

#include "pages/CProgTextCtrl.h"
#include "pages/page_language.h"
#include "pages/page_style.h"
#include "platform/language_texts.h"
#include "proxy/COrvaneProc.h"
#include "protocol/settings_image.h"
#include "res/dialog_ids.h"
#include "res/ids_update_page.h"

namespace {

constexpr char kProductName[] = "ORVANE CONTROLLER";
const QColor kStepColor{150, 49, 0};

// The control factory given to TemplateDialog: it makes an object for the progress text kind
// alone, the one Progress() looks up by its id.
QWidget* MakeProgress(const ui::ControlTemplate& control, QWidget* parent) {
  if (control.kind != ui::ControlKind::kProgressText) return nullptr;
  return new CProgTextCtrl(parent);
}

}  // namespace

CTabPageUPDATE::CTabPageUPDATE(QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_UPDATE_PAGE), parent, MakeProgress) {
  pages::StyleHeader(*this, IDC_PAGEUPDATE_HEADER);
  pages::SetTextColors(*this, {IDC_FIRMWARE_STATIC_INFO1, IDC_FIRMWARE_STATIC_UPDATE1}, pages::kGroupTitleColor);
  SetTextColor(IDC_FIRMWARE_STATIC_INFO2, pages::kNoteColor);
  pages::SetTextColors(*this, {IDC_FIRMWARE_STATIC_UPDATE2, IDC_FIRMWARE_STATIC_UPDATE3}, kStepColor);
  ShowFirmwareVersion();
}

CProgTextCtrl* CTabPageUPDATE::Progress() const { return ControlAs<CProgTextCtrl>(IDC_FIRMWARE_PROGRESS); }

void CTabPageUPDATE::ApplyLanguage() {
  pages::ApplyTemplateTexts(*this);
  ShowFirmwareVersion();
}

void CTabPageUPDATE::ShowFirmwareVersion() {
  COrvaneProc& proxy = TheOrvaneProc();
  if (!proxy.IsConnected()) {
    // Emptied, so the version of a controller that has gone does not stay on the page.
    SetText(IDC_FIRMWARE_STATIC_INFO2, QString());
    return;
  }
  const std::uint8_t* version = proxy.Info() + protocol::kInfoFirmwareVersion;
  // The version bytes are widened to integers, so a byte of 65 is passed as the number 65, not as
  // a character.
  const std::string line = platform::CurrentLanguage().GetFormattedText(
      "IDC_FIRMWARE_STATIC_INFO2", {std::string(kProductName), std::int64_t{version[0]}, std::int64_t{version[1]},
                                    std::int64_t{version[2]}, std::int64_t{version[3]}});
  SetText(IDC_FIRMWARE_STATIC_INFO2, QString::fromStdString(line));
}
