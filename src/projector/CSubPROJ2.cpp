/*
 * Shows the PJLink settings from the controller image: input numbers, address, port and the
 * AV-mute boxes. The constructor gives the port control its range, which UpdateFromImage later
 * relies on to limit the stored port. ApplyLanguage ends with a refresh from the image, so edits
 * not yet in the image are replaced by it.
 */
#include "projector/CSubPROJ2.h"

#include <algorithm>

#include "pages/image_fields.h"
#include "pages/page_language.h"
#include "proxy/COrvaneProc.h"
#include "protocol/settings_image.h"
#include "res/dialog_ids.h"
#include "res/ids_projector_pjlink.h"
#include "ui/up_down.h"

namespace {
constexpr int kFirstInputRow = 3;
constexpr int kPortLowest = 1;
constexpr int kPortHighest = 65535;
}  // namespace

CSubPROJ2::CSubPROJ2(QWidget* parent) : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_PROJECTOR_PJLINK), parent) {
  if (ui::UpDown* spin = UpDownControl(IDC_PROJPL_SPIN_CTRLPORT)) {
    spin->SetRange(kPortLowest, kPortHighest);
    spin->SetPos(kPortLowest);
  }
}

void CSubPROJ2::ApplyLanguage() {
  pages::ApplyTemplateTexts(*this);
  UpdateFromImage();
}

void CSubPROJ2::UpdateFromImage() {
  const std::uint8_t* image = TheOrvaneProc().Image();
  for (int i = 0; i < protocol::kPjlinkInputCount; ++i) {
    const std::uint8_t* input = image + protocol::kPjlinkInputs + i * protocol::kPjlinkInputSize;
    // Stored as the characters typed; a zero byte ends the number.
    QString text;
    // The size limit comes first because a number filling its whole field has no zero byte after
    // it.
    for (int c = 0; c < protocol::kPjlinkInputSize && input[c] != 0; ++c) text += QChar(static_cast<char16_t>(input[c]));
    SetText(ProjPlRowBase(kFirstInputRow + i) + kProjPlInput, text);
  }
  pages::ShowIpv4(IpAddress(IDC_PROJPL_IPADDR), image + protocol::kPjlinkAddress);
  if (ui::UpDown* spin = UpDownControl(IDC_PROJPL_SPIN_CTRLPORT)) {
    // A stored port of 0 is shown as 1, the lower end of the range.
    spin->SetPos(std::clamp(pages::ImageU16(image + protocol::kPjlinkPort), spin->GetLower(), spin->GetUpper()));
  }
  const char mute = static_cast<char>(image[protocol::kPjlinkAvMute]);
  // The byte is an ASCII digit: '1' ticks video, '2' audio, '3' both, anything else neither.
  SetCheck(IDC_PROJPL_CHECK_CUTV, mute == '1' || mute == '3');
  SetCheck(IDC_PROJPL_CHECK_CUTA, mute == '2' || mute == '3');
}
