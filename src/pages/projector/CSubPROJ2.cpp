/*
 * Shows the PJLink address, port, input numbers and mute state from the settings image and stores
 * the user's edits in it, sending the changed bytes through projector::SendWrites. UpdateFromImage
 * fills the controls and then marks those a partial profile does not give. OnCommand leads each
 * event to its store method: address and port wait for their button, the mute boxes are stored at
 * a click and an input number when its field loses the focus. A row's button runs its command,
 * after storing the row's input number if it has one.
 */
#include "pages/projector/CSubPROJ2.h"

#include <QCheckBox>
#include <algorithm>

#include "pages/image_fields.h"
#include "pages/not_set_fields.h"
#include "pages/page_language.h"
#include "projector/command_set.h"
#include "pages/projector/send_writes.h"
#include "protocol/frame.h"
#include "protocol/settings_image.h"
#include "document/CMainDoc.h"
#include "res/dialog_ids.h"
#include "res/ids_projector_pjlink.h"
#include "ui/edit.h"
#include "ui/ip_address_edit.h"
#include "ui/up_down.h"

namespace {
namespace p = protocol;

constexpr int kFirstInputRow = 3;
constexpr int kLastInputRow = 6;
constexpr int kPortLowest = 1;
constexpr int kPortHighest = 65535;
// Address and port go out as one write, which relies on the two port bytes following the address
// directly in the image.
constexpr int kAddressAndPortSize = p::kIpv4Size + 2;

// Valid for rows 3 to 6 only: row 3 is at the start of the input numbers and row 6 three entries
// further on.
int InputOffset(int row) { return p::kPjlinkInputs + (row - kFirstInputRow) * p::kPjlinkInputSize; }

}  // namespace

CSubPROJ2::CSubPROJ2(CMainDoc& document, QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_PROJECTOR_PJLINK), parent), document_(document) {
  for (int row = kFirstInputRow; row <= kLastInputRow; ++row) {
    if (ui::Edit* edit = EditControl(ProjPlRowBase(row) + kProjPlInput)) edit->SetLimitText(p::kPjlinkInputSize);
  }
  if (ui::UpDown* spin = UpDownControl(IDC_PROJPL_SPIN_CTRLPORT)) {
    // UpdateFromImage clamps the port to this range, so it has to be set before the first call.
    spin->SetRange(kPortLowest, kPortHighest);
    spin->SetPos(kPortLowest);
  }
}

void CSubPROJ2::ApplyLanguage() {
  pages::ApplyTemplateTexts(*this);
  // Fills the controls from the image again, after the template's texts have been set.
  UpdateFromImage();
}

void CSubPROJ2::UpdateFromImage() {
  const std::uint8_t* image = document_.Image();
  for (int row = kFirstInputRow; row <= kLastInputRow; ++row) {
    const std::uint8_t* input = image + InputOffset(row);
    // Stored as the characters typed; a zero byte ends the number.
    QString text;
    // The size limit comes first in the test: a number that fills the whole field has no zero byte
    // after it.
    for (int c = 0; c < p::kPjlinkInputSize && input[c] != 0; ++c) text += QChar(static_cast<char16_t>(input[c]));
    SetText(ProjPlRowBase(row) + kProjPlInput, text);
  }
  pages::ShowIpv4(IpAddress(IDC_PROJPL_IPADDR), image + p::kPjlinkAddress);
  if (ui::UpDown* spin = UpDownControl(IDC_PROJPL_SPIN_CTRLPORT)) {
    // Clamped for display only. A stored port of 0 shows as 1, while the image keeps 0 until the
    // address and port are saved.
    spin->SetPos(std::clamp(pages::ImageU16(image + p::kPjlinkPort), spin->GetLower(), spin->GetUpper()));
  }
  ShowAvMute();
  // The two mute boxes are absent here because ShowAvMute marks them itself.
  std::vector<pages::SettingControl> controls = {{IDC_PROJPL_IPADDR, pages::SettingNameAt(p::kPjlinkAddress)},
                                                 {IDC_PROJPL_EDIT_CTRLPORT, pages::SettingNameAt(p::kPjlinkPort)}};
  for (int row = kFirstInputRow; row <= kLastInputRow; ++row)
    controls.push_back({ProjPlRowBase(row) + kProjPlInput, pages::SettingNameAt(InputOffset(row))});
  pages::ShowNotSet(*this, document_, controls);
  // Only a controller can try a command; a file has nothing to run it on.
  for (int row = 1; row <= kProjPlRowCount; ++row) Enable(ProjPlRowBase(row) + kProjPlButton, !document_.IsFile());
}

// The stored character '1' checks the CUTV box, '2' the CUTA box and '3' both; any other value
// leaves both unchecked. The not-set marks come last, as SetCheck would overwrite them.
void CSubPROJ2::ShowAvMute() {
  const char mute = static_cast<char>(document_.Image()[p::kPjlinkAvMute]);
  SetCheck(IDC_PROJPL_CHECK_CUTV, mute == '1' || mute == '3');
  SetCheck(IDC_PROJPL_CHECK_CUTA, mute == '2' || mute == '3');
  pages::ShowNotSet(*this, document_, AvMuteControls());
}

// Both boxes carry the same setting name, so they become set or not set together.
std::vector<pages::SettingControl> CSubPROJ2::AvMuteControls() {
  const std::string_view setting = pages::SettingNameAt(p::kPjlinkAvMute);
  return {{IDC_PROJPL_CHECK_CUTV, setting}, {IDC_PROJPL_CHECK_CUTA, setting}};
}

void CSubPROJ2::SaveAddressAndPort() {
  std::uint8_t* image = document_.Image();
  if (ui::IpAddressEdit* address = IpAddress(IDC_PROJPL_IPADDR)) {
    const std::array<std::uint8_t, 4> bytes = address->GetAddressBytes();  // a blank field gives 0
    std::copy(bytes.begin(), bytes.end(), image + p::kPjlinkAddress);
  }
  // A port a partial profile leaves unnamed, and still empty, stays unnamed: the address
  // alone is what the user gave.
  const bool port_not_given = GetText(IDC_PROJPL_EDIT_CTRLPORT).trimmed().isEmpty() &&
                              !document_.IsSet(pages::SettingNameAt(p::kPjlinkPort));
  // An ungiven port is written back with the image's own bytes, because the single write covers
  // them too. Otherwise the lowest port stands in until the up-down has been read.
  int port = port_not_given ? pages::ImageU16(image + p::kPjlinkPort) : kPortLowest;
  if (ui::UpDown* spin = UpDownControl(IDC_PROJPL_SPIN_CTRLPORT); spin && !port_not_given) {
    // The position follows a number typed into the buddy, as the up-down reads it back.
    bool ok = false;
    const int typed = GetText(IDC_PROJPL_EDIT_CTRLPORT).trimmed().toInt(&ok);
    // Text that is not a number leaves the position alone, so the port the up-down last held is
    // stored.
    if (ok) spin->SetPos(typed);
    port = spin->GetPos();
  }
  // Low byte first, as ImageU16 reads it: port 4352 is stored as 0 and 17.
  image[p::kPjlinkPort] = static_cast<std::uint8_t>(port & 0xFF);
  image[p::kPjlinkPort + 1] = static_cast<std::uint8_t>((port >> 8) & 0xFF);
  projector::SendWrites(document_, {projector::MakeWrite(image, p::kPjlinkAddress, kAddressAndPortSize)});
}

// Both boxes show one setting. The box a partial profile left half checked, and the user
// has not clicked, stands for what the image holds.
void CSubPROJ2::StoreAvMute() {
  std::uint8_t* image = document_.Image();
  // Read before the byte is overwritten, since a half-checked box takes its half of the value from
  // it. With '2' stored and CUTV just clicked on, CUTA is still half checked and counts as
  // checked, so AvMuteTarget gets true for both.
  const char mute = static_cast<char>(image[p::kPjlinkAvMute]);
  const auto checked = [this](int id, bool stored) {
    const auto* box = ControlAs<QCheckBox>(id);
    return box != nullptr && box->checkState() == Qt::PartiallyChecked ? stored : GetCheck(id);
  };
  image[p::kPjlinkAvMute] = projector::AvMuteTarget(checked(IDC_PROJPL_CHECK_CUTV, mute == '1' || mute == '3'),
                                                    checked(IDC_PROJPL_CHECK_CUTA, mute == '2' || mute == '3'));
  // Must come before ShowAvMute below, which would otherwise show both boxes as half checked
  // again. It also names the setting when the new value equals the stored one.
  document_.NameSetting(pages::SettingNameAt(p::kPjlinkAvMute));
  projector::SendWrites(document_, {projector::MakeWrite(image, p::kPjlinkAvMute, 1)});
  ShowAvMute();
}

void CSubPROJ2::StoreInputNumber(int row) {
  std::uint8_t* image = document_.Image();
  const int offset = InputOffset(row);
  // A number a partial profile leaves unnamed, and still empty, stays unnamed.
  if (GetText(ProjPlRowBase(row) + kProjPlInput).isEmpty() && !document_.IsSet(pages::SettingNameAt(offset))) return;
  // The text is cut to the field's size before it is converted, whatever the edit control let
  // through.
  const auto bytes =
      projector::InputNumberBytes(GetText(ProjPlRowBase(row) + kProjPlInput).left(p::kPjlinkInputSize).toStdU16String());
  // An unchanged number is not sent, so merely passing through the field causes no write.
  if (std::equal(bytes.begin(), bytes.end(), image + offset)) return;
  std::copy(bytes.begin(), bytes.end(), image + offset);
  projector::SendWrites(document_, {projector::MakeWrite(image, offset, p::kPjlinkInputSize)});
}

void CSubPROJ2::OnCommand(int id, ui::Notification code) {
  if (id == ui::IDOK || id == ui::IDCANCEL) return;  // Enter and Escape never close the sub-page
  if (id == IDC_PROJPL_BUTTON_IPSET && code == ui::BN_CLICKED) {
    SaveAddressAndPort();
    return;
  }
  if ((id == IDC_PROJPL_CHECK_CUTV || id == IDC_PROJPL_CHECK_CUTA) && code == ui::BN_CLICKED) {
    StoreAvMute();
    return;
  }
  for (int row = 1; row <= kProjPlRowCount; ++row) {
    // Only rows 3 to 6 have an input number; the others have just their button.
    const bool input_row = row >= kFirstInputRow && row <= kLastInputRow;
    if (input_row && id == ProjPlRowBase(row) + kProjPlInput && code == ui::EN_KILLFOCUS) {
      StoreInputNumber(row);
      return;
    }
    if (id == ProjPlRowBase(row) + kProjPlButton && code == ui::BN_CLICKED) {
      // Stored first, so that the command runs after a number typed just before the click has been
      // written.
      if (input_row) StoreInputNumber(row);
      document_.RunCommand(projector::kRowSelectors[static_cast<std::size_t>(row - 1)]);
      return;
    }
  }
}
