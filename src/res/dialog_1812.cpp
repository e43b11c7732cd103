// PJLink projector settings: projector address and port, and eight function rows.
#include <array>

#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_projector_pjlink.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

// HasInputEdit depends on this order: entries 2 to 5 are the input selections, which are rows 3 to
// 6. Inserting or moving an entry means changing that test as well.
constexpr RowText kRows[kProjPlRowCount] = {
    {"전원 켜기 :", "IDC_PROJPL_STATIC_PON", "IDC_PROJPL_BUTTON_PON"},
    {"전원 끄기 :", "IDC_PROJPL_STATIC_POFF", "IDC_PROJPL_BUTTON_POFF"},
    {"입력 선택 1 :", "IDC_PROJPL_STATIC_IN1", "IDC_PROJPL_BUTTON_IN1"},
    {"입력 선택 2 :", "IDC_PROJPL_STATIC_IN2", "IDC_PROJPL_BUTTON_IN2"},
    {"입력 선택 3 :", "IDC_PROJPL_STATIC_IN3", "IDC_PROJPL_BUTTON_IN3"},
    {"입력 선택 4 :", "IDC_PROJPL_STATIC_IN4", "IDC_PROJPL_BUTTON_IN4"},
    {"화면 가림 :", "IDC_PROJPL_STATIC_CUT", "IDC_PROJPL_BUTTON_CUT"},
    {"화면 표시 :", "IDC_PROJPL_STATIC_SHOW", "IDC_PROJPL_BUTTON_SHOW"},
};

// Takes the row number counted from 1, not the index into kRows. RowControlCount and MakeControls
// both ask it, which keeps the array size and the filling in step.
constexpr bool HasInputEdit(int row) { return row >= 3 && row <= 6; }

// The port spin has to come straight after the port edit, since kAutoBuddy attaches it to the
// preceding edit. Its x of 350 is the edit's right edge, 296 + 54.
constexpr ControlTemplate kHead[] = {
    {-1, K::kEtchedFrame, "", 0, 0, 447, 239, kNoStyle},
    {IDC_PROJPL_STATIC_NETWORK, K::kGroupBox, "네트워크 설정", 6, 6, 436, 38, kNoStyle, "IDC_PROJPL_STATIC_NETWORK"},
    {IDC_PROJPL_STATIC_IPADDR, K::kStaticText, "PJ-LINK IP 주소:", 12, 22, 90, 8, kRightAlign, "IDC_PROJPL_STATIC_IPADDR"},
    {IDC_PROJPL_IPADDR, K::kIpAddress, "", 110, 20, 100, 12, kTabStop},
    {IDC_PROJPL_STATIC_CTRLPORT, K::kStaticText, "PJ-LINK 포트:", 222, 22, 66, 8, kRightAlign, "IDC_PROJPL_STATIC_CTRLPORT"},
    {IDC_PROJPL_EDIT_CTRLPORT, K::kEdit, "", 296, 20, 54, 12, kNumberEditStyle},
    {IDC_PROJPL_SPIN_CTRLPORT, K::kUpDown, "", 350, 20, 11, 12, kSpinStyle},
    {IDC_PROJPL_BUTTON_IPSET, K::kPushButton, "저장", 394, 17, 42, 18, kTabStop, "IDC_PROJPL_BUTTON_IPSET"},
    {IDC_PROJPL_STATIC_PROTOCOL, K::kGroupBox, "프로토콜 설정", 6, 68, 436, 166, kNoStyle, "IDC_PROJPL_STATIC_PROTOCOL"},
};

// These positions are fixed numbers matched to the rows, not computed from them. The input notes
// start at y 124, which is row 3 at 68 + 18 * 3 = 122 plus the label offset of 2, and the check
// boxes at 195 and 213 sit one unit below the tops of rows 7 and 8. A change to the row spacing
// has to be repeated here.
constexpr ControlTemplate kTail[] = {
    {IDC_PROJPL_CHECK_CUTV, K::kCheckBox, "VIDEO", 110, 195, 40, 10, kTabStop, "IDC_PROJPL_CHECK_CUTV"},
    {IDC_PROJPL_CHECK_CUTA, K::kCheckBox, "AUDIO", 110, 213, 40, 10, kTabStop, "IDC_PROJPL_CHECK_CUTA"},
    {IDC_PROJPL_STATIC_NOTE_IN1, K::kStaticText, "RGB 입력선택 값 : 11 ~ 19 값을 입력하세요.", 174, 124, 262, 8, kNoStyle, "IDC_PROJPL_STATIC_NOTE_IN1"},
    {IDC_PROJPL_STATIC_NOTE_IN2, K::kStaticText, "VIDEO 입력선택 값 : 21 ~ 29 값을 입력하세요.", 174, 142, 262, 8, kNoStyle, "IDC_PROJPL_STATIC_NOTE_IN2"},
    {IDC_PROJPL_STATIC_NOTE_IN3, K::kStaticText, "DIGITAL 입력선택 값 : 31 ~ 39 값을 입력하세요.", 174, 160, 262, 8, kNoStyle, "IDC_PROJPL_STATIC_NOTE_IN3"},
    {IDC_PROJPL_STATIC_NOTE_IN4, K::kStaticText, "기타 입력선택 값 : 41 ~ 99 값을 입력하세요.", 174, 178, 262, 8, kNoStyle, "IDC_PROJPL_STATIC_NOTE_IN4"},
    {IDC_PROJPL_STATIC_NOTE_CUT1, K::kStaticText, "화면가림/표시 동작시 어떤 동작을 할지 선택합니다.", 174, 196, 262, 8, kNoStyle, "IDC_PROJPL_STATIC_NOTE_CUT1"},
    {IDC_PROJPL_STATIC_NOTE_CUT2, K::kStaticText, "비디오/오디오 모두 동작시키려면 두개 모두 체크해 주세요.", 174, 214, 262, 8, kNoStyle, "IDC_PROJPL_STATIC_NOTE_CUT2"},
};

constexpr int kHeadCount = sizeof(kHead) / sizeof(kHead[0]);
constexpr int kTailCount = sizeof(kTail) / sizeof(kTail[0]);

// Four rows with an input edit and four without give 4 * 3 + 4 * 2 = 20.
constexpr int RowControlCount() {
  int n = 0;
  for (int r = 1; r <= kProjPlRowCount; ++r) n += HasInputEdit(r) ? 3 : 2;
  return n;
}

// 9 head entries, 20 row controls and 8 tail entries make 37.
constexpr int kCount = kHeadCount + RowControlCount() + kTailCount;

constexpr std::array<ControlTemplate, kCount> MakeControls() {
  std::array<ControlTemplate, kCount> c{};
  // A running index is used because rows differ in length: row 2 takes slots 11 and 12, row 3
  // takes 13 to 15. It must end at kCount. One entry too many fails to compile, since kControls is
  // constexpr, while too few would leave blank entries at the end.
  int n = 0;
  for (const ControlTemplate& t : kHead) c[n++] = t;
  for (int r = 1; r <= kProjPlRowCount; ++r) {
    const int b = ProjPlRowBase(r);
    const int y = 68 + 18 * r;
    const RowText& t = kRows[r - 1];
    c[n++] = {b + kProjPlLabel, K::kStaticText, t.label, 12, y + 2, 54, 8, kNoStyle, t.label_key};
    c[n++] = {b + kProjPlButton, K::kPushButton, "▶", 70, y, 18, 12, kTabStop, t.button_key};
    // Input numbers are two characters stored as typed.
    if (HasInputEdit(r)) c[n++] = {b + kProjPlInput, K::kEdit, "", 110, y, 40, 12, kNumberEditStyle, "", 2};
  }
  for (const ControlTemplate& t : kTail) c[n++] = t;
  return c;
}

constexpr auto kControls = MakeControls();

}  // namespace

const DialogTemplate kProjectorPjLink{IDD_PROJECTOR_PJLINK, 448, 240, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
