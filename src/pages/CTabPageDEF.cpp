/*
 * Shows switch bits and motor timings from the document's settings image and writes each change
 * back as a single byte. UpdateFromImage fills the controls from the image; user changes arrive in
 * OnCommand, go into the image and are sent with WriteImageRun, with no apply button in between.
 * Two tables tie control ids to image offsets and drive both directions. While ready_ is 0, during
 * filling or without settings, nothing is stored or sent.
 */
#include "pages/CTabPageDEF.h"

#include <algorithm>

#include "pages/not_set_fields.h"
#include "pages/page_language.h"
#include "pages/page_style.h"
#include "pages/page_writes.h"
#include "pages/setting_text.h"
#include "document/CMainDoc.h"
#include "protocol/settings_image.h"
#include "res/dialog_ids.h"
#include "res/ids_basic_page.h"
#include "ui/up_down.h"

namespace {

// The bit is a mask, not a bit number: it is combined with the image byte as it stands.
struct BitBox {
  int id;
  int offset;
  std::uint8_t bit;
};

// Several boxes share one byte, so a box may change only its own mask in it.
constexpr BitBox kBoxes[] = {
    {IDC_PAD_CHECK_BEEP, protocol::kPadOptions, protocol::kPadBeep},
    {IDC_PWRMACRO_CHECK_PONPD, protocol::kPowerMacro, protocol::kMacroStartPd},
    {IDC_PWRMACRO_CHECK_PONPROJ, protocol::kPowerMacro, protocol::kMacroStartProjector},
    {IDC_PWRMACRO_CHECK_POFFPD, protocol::kPowerMacro, protocol::kMacroEndPd},
    {IDC_PWRMACRO_CHECK_POFFPROJ, protocol::kPowerMacro, protocol::kMacroEndProjector},
    {IDC_PWRMACRO_CHECK_PCPD, protocol::kPowerMacro, protocol::kMacroPdTrigger},
    {IDC_MOTOR_CHECK_PROJONM1, protocol::kMotorAction, protocol::kMotorScreenDown},
    {IDC_MOTOR_CHECK_PROJOFFM1, protocol::kMotorAction, protocol::kMotorScreenUp},
    {IDC_MOTOR_CHECK_PROJONM2, protocol::kMotorAction, protocol::kMotorElevationDown},
    {IDC_MOTOR_CHECK_PROJOFFM2, protocol::kMotorAction, protocol::kMotorElevationUp},
};

constexpr int kMotorBoxes[] = {IDC_MOTOR_CHECK_PROJONM1, IDC_MOTOR_CHECK_PROJONM2, IDC_MOTOR_CHECK_PROJOFFM1,
                               IDC_MOTOR_CHECK_PROJOFFM2};

// Each timing edit, its up-down being the edit's id + 1, and the image byte it shows.
struct Timing {
  // The id also serves as the id of the edit's commit timer.
  int edit;
  int offset;
};

constexpr Timing kTimings[] = {
    {IDC_MOTOR_EDIT_PROJONDELAYM1, protocol::kScreenOnDelay},
    {IDC_MOTOR_EDIT_PROJONTIMEM1, protocol::kScreenOnRunTime},
    {IDC_MOTOR_EDIT_PROJOFFDELAYM1, protocol::kScreenOffDelay},
    {IDC_MOTOR_EDIT_PROJOFFTIMEM1, protocol::kScreenOffRunTime},
    {IDC_MOTOR_EDIT_PROJONDELAYM2, protocol::kElevationOnDelay},
    {IDC_MOTOR_EDIT_PROJONTIMEM2, protocol::kElevationOnRunTime},
    {IDC_MOTOR_EDIT_PROJOFFDELAYM2, protocol::kElevationOffDelay},
    {IDC_MOTOR_EDIT_PROJOFFTIMEM2, protocol::kElevationOffRunTime},
};

const BitBox* FindBox(int id) {
  for (const BitBox& box : kBoxes) {
    if (box.id == id) return &box;
  }
  return nullptr;
}

const Timing* FindTiming(int edit) {
  for (const Timing& timing : kTimings) {
    if (timing.edit == edit) return &timing;
  }
  return nullptr;
}

bool IsMotorBox(int id) {
  for (int motor_box : kMotorBoxes) {
    if (motor_box == id) return true;
  }
  return false;
}

// Every box and timing edit with the setting it shows.
std::vector<pages::SettingControl> SettingControls() {
  std::vector<pages::SettingControl> controls;
  for (const BitBox& box : kBoxes) controls.push_back({box.id, pages::SettingNameAt(box.offset, box.bit)});
  for (const Timing& timing : kTimings) controls.push_back({timing.edit, pages::SettingNameAt(timing.offset)});
  return controls;
}

// The longest text the edit's value is read from.
constexpr qsizetype kTimingTextChars = 15;

}  // namespace

CTabPageDEF::CTabPageDEF(CMainDoc& document, QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_BASIC_PAGE), parent), document_(document) {
  pages::StyleHeader(*this, IDC_PAGEDEF_HEADER);
  pages::SetTextColors(*this,
                       {IDC_PAD_STATIC_SETTING, IDC_PWRMACRO_STATIC_SETTING, IDC_MOTOR_STATIC_PROJON1,
                        IDC_MOTOR_STATIC_PROJOFF1},
                       pages::kGroupTitleColor);
  pages::SetTextColors(*this, {IDC_MOTOR_STATIC_PROJON2, IDC_MOTOR_STATIC_PROJOFF2}, pages::kNoteColor);
  for (const Timing& timing : kTimings) {
    // ready_ is still 0 while the page is being built, so these positions are not taken as edits.
    if (ui::UpDown* spin = UpDownControl(timing.edit + 1)) {
      spin->SetRange(0, protocol::kMotorTimingMax);
      spin->SetPos(0);
    }
  }
}

void CTabPageDEF::ApplyLanguage() { pages::ApplyTemplateTexts(*this); }

void CTabPageDEF::UpdateFromImage() {
  // Returning early below leaves this at 0, so a page without settings ignores box clicks and
  // timing edits as far as the image is concerned.
  ready_ = 0;
  if (!document_.HasSettings()) {
    for (const BitBox& box : kBoxes) SetCheck(box.id, false);
    for (const Timing& timing : kTimings) SetText(timing.edit, QString());
    return;
  }
  const std::uint8_t* image = document_.Image();
  for (const BitBox& box : kBoxes) SetCheck(box.id, (image[box.offset] & box.bit) != 0);
  for (int motor_box : kMotorBoxes) UpdateDelayControls(motor_box);
  for (const Timing& timing : kTimings) {
    ui::UpDown* spin = UpDownControl(timing.edit + 1);
    if (spin == nullptr) continue;
    // The image keeps a value above the range until the user changes it.
    const int value = std::clamp<int>(image[timing.offset], spin->GetLower(), spin->GetUpper());
    spin->SetPos(value);
    // Zero is also set as text, so an edit blanked earlier shows it without depending on what
    // SetPos does when the position stays the same.
    if (value == 0) SetText(timing.edit, QStringLiteral("0"));
  }
  // Runs after the values are in place and before ready_ is set, so nothing it changes in the
  // controls is stored as an edit.
  pages::ShowNotSet(*this, document_, SettingControls());
  ready_ = 1;
}

void CTabPageDEF::UpdateDelayControls(int motor_box) {
  const bool on = GetCheck(motor_box);
  // Relies on the numbering of the resource ids: the three dependent controls sit at the box's id
  // + 2 to + 4, and id + 1 is left alone. Renumbering them means changing this loop.
  for (int id = motor_box + 2; id <= motor_box + 4; ++id) Enable(id, on);
}

void CTabPageDEF::OnCommand(int id, ui::Notification code) {
  if (code == ui::EN_UPDATE && FindTiming(id) != nullptr) {
    OnTimingEdited(id);
  } else if (code == ui::BN_CLICKED && FindBox(id) != nullptr) {
    OnCheckBox(id);
  }
}

void CTabPageDEF::OnTimer(int id) {
  if (FindTiming(id) != nullptr) CommitTiming(id, false);
}

// The box's own bit of its byte changes; the others go back as the controller sent them.
void CTabPageDEF::OnCheckBox(int id) {
  // FindBox must succeed here; OnCommand calls this only after checking that it does.
  const BitBox& box = *FindBox(id);
  if (ready_) {
    std::uint8_t& byte = document_.Image()[box.offset];
    // With mask 0x02, checking the box turns 0x05 into 0x07 and unchecking it turns 0x07 back into
    // 0x05.
    byte = GetCheck(id) ? (byte | box.bit) : (byte & ~box.bit);
    pages::WriteImageRun(document_, box.offset, box.offset, 1);
  }
  // Outside the ready_ test, so the delay controls follow their box even when nothing can be
  // stored.
  if (IsMotorBox(id)) UpdateDelayControls(id);
}

void CTabPageDEF::OnTimingEdited(int edit) {
  // While the page is filled or blanked the texts are the program's, not the user's.
  if (!ready_) return;
  ui::UpDown* spin = UpDownControl(edit + 1);
  if (spin == nullptr) return;
  const QString text = GetText(edit).left(kTimingTextChars);
  // The typed number goes through the up-down, and CommitTiming then reads the position back from
  // it rather than using the text.
  spin->SetPos(pages::LeadingInteger(text.toStdString()));
  CommitTiming(edit, true);
}

void CTabPageDEF::CommitTiming(int edit, bool typing) {
  // Comes before the ready_ test, so a pending timer stops even if the page lost its settings
  // meanwhile. While typing it also restarts the wait: changes at 0 and 300 ms leave one timer,
  // due at 800 ms.
  KillTimer(edit);
  if (!ready_) return;
  if (typing) SetTimer(edit, kTimingCommitMs);
  const Timing* timing = FindTiming(edit);
  ui::UpDown* spin = UpDownControl(edit + 1);
  if (timing == nullptr || spin == nullptr) return;
  std::uint8_t& byte = document_.Image()[timing->offset];
  const int position = spin->GetPos();
  // A position already in the image is not sent again, so the timer's commit writes only if the
  // two differ by then. A byte above the range was shown clamped and therefore differs: if the
  // range ended at 60, a stored 200 would become 60 at the first commit.
  if (position == byte) return;
  byte = static_cast<std::uint8_t>(position);
  pages::WriteImageRun(document_, timing->offset, protocol::kBlockMotor, 1, typing ? 0 : kAcknowledgedWaitMs);
}
