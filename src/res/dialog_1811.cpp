// RS-232 projector command editor: line settings and eight command rows.
#include <array>

#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_projector_rs232.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

// Position decides which command a row edits: entry r - 1 supplies the texts for the ids starting
// at ProjRsRowBase(r). Reordering the entries would put a label beside another command's controls.
constexpr RowText kRows[kProjRsRowCount] = {
    {"전원 켜기 :", "IDC_PROJRS_STATIC_PON", "IDC_PROJRS_BUTTON_PON"},
    {"전원 끄기 :", "IDC_PROJRS_STATIC_POFF", "IDC_PROJRS_BUTTON_POFF"},
    {"입력 선택 1 :", "IDC_PROJRS_STATIC_IN1", "IDC_PROJRS_BUTTON_IN1"},
    {"입력 선택 2 :", "IDC_PROJRS_STATIC_IN2", "IDC_PROJRS_BUTTON_IN2"},
    {"입력 선택 3 :", "IDC_PROJRS_STATIC_IN3", "IDC_PROJRS_BUTTON_IN3"},
    {"입력 선택 4 :", "IDC_PROJRS_STATIC_IN4", "IDC_PROJRS_BUTTON_IN4"},
    {"화면 가림 :", "IDC_PROJRS_STATIC_CUT", "IDC_PROJRS_BUTTON_CUT"},
    {"화면 표시 :", "IDC_PROJRS_STATIC_SHOW", "IDC_PROJRS_BUTTON_SHOW"},
};

// The column headings repeat the x positions used by the rows in MakeControls: 284 for the send
// count and 346 for the interval. Move a heading and its lists together.
constexpr ControlTemplate kFixed[] = {
    {-1, K::kEtchedFrame, "", 0, 0, 447, 239, kNoStyle},
    {IDC_PROJRS_STATIC_COMM, K::kGroupBox, "통신 설정", 6, 6, 436, 38, kNoStyle, "IDC_PROJRS_STATIC_COMM"},
    // List heights are those of the opened drop-down.
    {IDC_PROJRS_COMBO_BAUDRATE, K::kDropDownList, "", 12, 20, 80, 140, kTabStop},
    {IDC_PROJRS_COMBO_DATABITS, K::kDropDownList, "", 102, 20, 70, 140, kTabStop},
    {IDC_PROJRS_COMBO_STOPBITS, K::kDropDownList, "", 182, 20, 70, 140, kTabStop},
    {IDC_PROJRS_COMBO_PARITY, K::kDropDownList, "", 262, 20, 70, 140, kTabStop},
    {IDC_PROJRS_STATIC_PROTOCOL, K::kGroupBox, "프로토콜 설정", 6, 54, 436, 180, kNoStyle, "IDC_PROJRS_STATIC_PROTOCOL"},
    {IDC_PROJRS_CHECK_CHARMODE, K::kCheckBox, "가능하면 문자로 보기", 70, 69, 170, 10, kTabStop, "IDC_PROJRS_CHECK_CHARMODE"},
    {IDC_PROJRS_STATIC_SENDCNT, K::kStaticText, "전송 횟수", 284, 70, 50, 8, kNoStyle, "IDC_PROJRS_STATIC_SENDCNT"},
    {IDC_PROJRS_STATIC_TERMTIME, K::kStaticText, "전송 간격 (초)", 346, 70, 70, 8, kNoStyle, "IDC_PROJRS_STATIC_TERMTIME"},
};

// Counted from the table, so a control added to kFixed shifts the rows by itself. With ten fixed
// entries the total is 10 + 8 * 5 = 50.
constexpr int kFixedCount = sizeof(kFixed) / sizeof(kFixed[0]);
constexpr int kPerRow = 5;

constexpr std::array<ControlTemplate, kFixedCount + kProjRsRowCount * kPerRow> MakeControls() {
  std::array<ControlTemplate, kFixedCount + kProjRsRowCount * kPerRow> c{};
  for (int i = 0; i < kFixedCount; ++i) c[i] = kFixed[i];
  // Row r starts at index 10 + (r - 1) * 5, so row 1 fills 10 to 14 and row 8 fills 45 to 49. Its
  // y runs from 86 to 212, and the last row ends at 224, above the bottom of the protocol group
  // box at 234.
  for (int r = 1; r <= kProjRsRowCount; ++r) {
    const int b = ProjRsRowBase(r);
    const int y = 68 + 18 * r;
    const RowText& t = kRows[r - 1];
    ControlTemplate* row = &c[kFixedCount + (r - 1) * kPerRow];
    row[0] = {b + kProjRsLabel, K::kStaticText, t.label, 12, y + 2, 54, 8, kNoStyle, t.label_key};
    // Up to 19 tokens of up to three characters each: the text is wider than the edit.
    row[1] = {b + kProjRsEdit, K::kEdit, "", 70, y, 190, 12, kEditStyle};
    row[2] = {b + kProjRsSendCount, K::kDropDownList, "", 284, y, 40, 80, kTabStop};
    row[3] = {b + kProjRsInterval, K::kDropDownList, "", 346, y, 40, 80, kTabStop};
    row[4] = {b + kProjRsButton, K::kPushButton, "▶", 406, y, 18, 12, kTabStop, t.button_key};
  }
  return c;
}

constexpr auto kControls = MakeControls();

}  // namespace

// At 448 by 240 this fits the 448 by 250 sub-page frame of the projector page.
const DialogTemplate kProjectorRs232{IDD_PROJECTOR_RS232, 448, 240, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
