// Extended-protocol key map page: a layout of sixteen numbered rows, without behaviour.
#include <array>

#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_ext485_page.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

// Indexed by row number minus one. Raising kExt485RowCount without adding text here still
// compiles, but leaves null label pointers for the new rows.
constexpr const char* kRowLabels[kExt485RowCount] = {
    "#01 :", "#02 :", "#03 :", "#04 :", "#05 :", "#06 :", "#07 :", "#08 :",
    "#09 :", "#10 :", "#11 :", "#12 :", "#13 :", "#14 :", "#15 :", "#16 :",
};

constexpr int kFixedCount = 2;
// Must equal the number of row[] slots filled below. The array then holds 2 + 16 * 8 = 130
// entries.
constexpr int kPerRow = 8;

// Lists are 140 high: the height of the opened drop-down.
constexpr std::array<ControlTemplate, kFixedCount + kExt485RowCount * kPerRow> MakeControls() {
  std::array<ControlTemplate, kFixedCount + kExt485RowCount * kPerRow> c{};
  c[0] = {IDC_PAGEEXT485_HEADER, K::kStaticText, "확장 프로토콜을 설정할 수 있습니다.", 6, 6, 448, 12, kNoStyle, "IDC_PAGEEXT485_HEADER"};
  c[1] = {IDC_EXT485_FRAME, K::kEtchedFrame, "", 6, 30, 448, 294, kNoStyle};
  // Rows count from 1 because Ext485RowBase(0) is 5201, the id of the frame. Row 1 gets base 5211
  // and y 36; row 16 gets base 5361 and y 306, so its button ends at 319, inside the frame's
  // bottom edge at 324.
  for (int r = 1; r <= kExt485RowCount; ++r) {
    const int b = Ext485RowBase(r);
    const int y = 36 + 18 * (r - 1);
    ControlTemplate* row = &c[kFixedCount + (r - 1) * kPerRow];
    row[0] = {b + kExt485Label, K::kStaticText, kRowLabels[r - 1], 12, y + 2, 26, 8, kNoStyle};
    // The two zeros keep the text limit and bitmap fields unset so that the list text lands in the
    // last field.
    row[1] = {b + kExt485KeyMap, K::kDropDownList, "", 44, y, 60, 140, kTabStop, "", 0, 0, "KEY MAP NONE"};
    row[2] = {b + kExt485Text, K::kEdit, "", 110, y, 124, 12, kEditStyle};
    row[3] = {b + kExt485List1, K::kDropDownList, "", 240, y, 60, 140, kTabStop};
    row[4] = {b + kExt485List2, K::kDropDownList, "", 302, y, 30, 140, kTabStop};
    row[5] = {b + kExt485List3, K::kDropDownList, "", 334, y, 30, 140, kTabStop};
    row[6] = {b + kExt485List4, K::kDropDownList, "", 366, y, 50, 140, kTabStop};
    row[7] = {b + kExt485Button, K::kPushButton, "▶", 422, y - 1, 26, 14, kTabStop};
  }
  return c;
}

constexpr auto kControls = MakeControls();

}  // namespace

const DialogTemplate kExt485Page{IDD_EXT485_PAGE, 460, 330, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
