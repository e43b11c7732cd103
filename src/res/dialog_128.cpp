// Main form: connection controls above the tabs, language, factory reset and version below.
#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_main_form.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

// The tabs take 6,34 468x350; the bands above (y < 34) and below (y >= 384) hold the rest,
// each row centred on one line: combo boxes 14 high when closed, buttons 16-18, texts 8.
constexpr ControlTemplate kControls[] = {
    // Connection list ("SERIAL" or a host typed in), connect button and status line.
    {IDC_COMBO_CONNECTION, K::kComboBox, "", 6, 10, 110, 100, kAutoHScroll | kTabStop},
    {IDC_BUTTON_CONNECT, K::kPushButton, "연결/해제", 120, 9, 60, 16, kTabStop, "IDC_BUTTON_CONNECT"},
    {IDC_STATUS_FRAME, K::kEtchedFrame, "", 186, 8, 288, 18, kNoStyle},
    {IDC_STATUS_TEXT, K::kStaticText, "", 190, 13, 280, 8, kNoStyle},
    // Inside the status frame, over the end of the status line, only while a restore runs.
    {IDC_BUTTON_STOP, K::kPushButton, "중지", 428, 9, 44, 16, kHidden | kTabStop, "IDC_BUTTON_STOP"},

    {IDC_TAB_PLACEHOLDER, K::kTabArea, "", 6, 34, 468, 350, kHidden},

    {IDC_STATIC_VERSION, K::kStaticText, "V1.0.0.0", 8, 396, 100, 8, kNoStyle},
    {IDC_BUTTON_SAVE, K::kPushButton, "전체 설정값 내보내기", 112, 391, 90, 18, kHidden | kTabStop, "IDC_BUTTON_SAVE"},
    {IDC_BUTTON_LOAD, K::kPushButton, "전체 설정값 가져오기", 206, 391, 90, 18, kHidden | kTabStop, "IDC_BUTTON_LOAD"},
    // Where the two above are while no controller has answered: a configuration file
    // edited without one.
    {IDC_BUTTON_OPENFILE, K::kPushButton, "설정 파일 열기", 112, 391, 90, 18, kHidden | kTabStop, "IDC_BUTTON_OPENFILE"},
    {IDC_BUTTON_SAVEFILE, K::kPushButton, "설정 파일 저장", 206, 391, 90, 18, kHidden | kTabStop, "IDC_BUTTON_SAVEFILE"},
    {IDC_COMBO_LANGUAGE, K::kDropDownList, "", 302, 393, 80, 100, kSort | kTabStop},
    {IDC_BUTTON_FACTORYRESET, K::kPushButton, "공장 초기화", 388, 391, 86, 18, kTabStop, "IDC_BUTTON_FACTORYRESET"},
};

}  // namespace

const DialogTemplate kMainForm{IDD_MAIN_FORM, 480, 420, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
