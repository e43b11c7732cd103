/*
 * Shows the projector's serial settings and command rows from the controller image. The
 * constructor fills the lists and gives each entry its position as item data; UpdateFromImage then
 * cuts the stored bit fields out of the image and selects entries by that number. The order of the
 * entry tables is therefore part of the stored format. Nothing here writes to the image.
 */
#include "projector/CSubPROJ1.h"

#include <algorithm>

#include "projector/command_text.h"
#include "pages/page_language.h"
#include "proxy/COrvaneProc.h"
#include "protocol/settings_image.h"
#include "res/dialog_ids.h"
#include "res/ids_projector_rs232.h"
#include "ui/combo_box.h"

namespace {

constexpr const char* kDataBits[] = {"8", "9"};
// The position is the stored value, so the order must stay although it is not ascending: a stored
// 1 means "0.5".
constexpr const char* kStopBits[] = {"1", "0.5", "2", "1.5"};
constexpr const char* kParity[] = {"NONE", "EVEN", "ODD"};
constexpr const char* kSendCounts[] = {"1", "2", "3", "4"};
constexpr const char* kIntervals[] = {"0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};

// Each entry's item data is its position.
template <std::size_t N>
void Fill(ui::ComboBox* list, const char* const (&entries)[N]) {
  if (list == nullptr) return;
  list->ResetContent();
  for (std::size_t i = 0; i < N; ++i) {
    const int index = list->AddString(QString::fromUtf8(entries[i]));
    // Set on the index AddString returned, so selection by item data does not depend on where the
    // list placed the entry.
    list->SetItemData(index, static_cast<std::intptr_t>(i));
  }
}

void Select(ui::ComboBox* list, int value) {
  if (list != nullptr) list->SelectItemData(value);
}

}  // namespace

// The template is dereferenced at once, so IDD_PROJECTOR_RS232 must be a known dialog.
CSubPROJ1::CSubPROJ1(QWidget* parent) : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_PROJECTOR_RS232), parent) {
  if (ui::ComboBox* baud = Combo(IDC_PROJRS_COMBO_BAUDRATE)) {
    baud->ResetContent();
    for (std::size_t i = 0; i < protocol::kProjectorBaudRates.size(); ++i) {
      const int index = baud->AddString(QString::number(protocol::kProjectorBaudRates[i]));
      baud->SetItemData(index, static_cast<std::intptr_t>(i));
    }
  }
  Fill(Combo(IDC_PROJRS_COMBO_DATABITS), kDataBits);
  Fill(Combo(IDC_PROJRS_COMBO_STOPBITS), kStopBits);
  Fill(Combo(IDC_PROJRS_COMBO_PARITY), kParity);
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    Fill(Combo(ProjRsRowBase(row) + kProjRsSendCount), kSendCounts);
    Fill(Combo(ProjRsRowBase(row) + kProjRsInterval), kIntervals);
  }
}

void CSubPROJ1::ApplyLanguage() { pages::ApplyTemplateTexts(*this); }

void CSubPROJ1::UpdateFromImage() {
  // IsReady answers false from here until the last list is set, and also before the first call.
  ready_ = 0;
  const std::uint8_t* image = TheOrvaneProc().Image();
  // Needed before the rows are filled, because it decides how BytesToText renders every command.
  const bool character_mode = (image[protocol::kProjectorFlags] & protocol::kProjectorShowAsText) != 0;
  SetCheck(IDC_PROJRS_CHECK_CHARMODE, character_mode);
  // Rows count from 1 in the control ids, records from 0 in the image.
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    const std::uint8_t* record = image + protocol::Rs232RecordOffset(row - 1);
    // A length above the record's room is shown as a full record, never read past it.
    const std::size_t length = std::min<std::size_t>(record[protocol::kRecordLength], protocol::kRecordCommandMax);
    SetText(ProjRsRowBase(row) + kProjRsEdit,
            QString::fromStdString(projector::BytesToText(record + protocol::kRecordCommand, length, character_mode)));
  }
  const std::uint8_t line = image[protocol::kProjectorLineFrame];
  Select(Combo(IDC_PROJRS_COMBO_BAUDRATE), image[protocol::kProjectorBaudIndex]);
  Select(Combo(IDC_PROJRS_COMBO_DATABITS), (line & protocol::kLineDataBitsMask) >> protocol::kLineDataBitsShift);
  Select(Combo(IDC_PROJRS_COMBO_PARITY), (line & protocol::kLineParityMask) >> protocol::kLineParityShift);
  Select(Combo(IDC_PROJRS_COMBO_STOPBITS), (line & protocol::kLineStopBitsMask) >> protocol::kLineStopBitsShift);
  for (int row = 1; row <= kProjRsRowCount; ++row) {
    // One byte holds both lists' positions: a count field of 2 selects "3", an interval field of 3
    // selects "2.0".
    const std::uint8_t timing = image[protocol::Rs232RecordOffset(row - 1) + protocol::kRecordTiming];
    Select(Combo(ProjRsRowBase(row) + kProjRsSendCount),
           (timing & protocol::kRecordCountMask) >> protocol::kRecordCountShift);
    Select(Combo(ProjRsRowBase(row) + kProjRsInterval), timing & protocol::kRecordIntervalMask);
  }
  ready_ = 1;
}
