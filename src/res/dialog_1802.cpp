// Basic settings page: key pad, power macro and the screen/elevation motor timings.
#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_basic_page.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

// Each row gives the id, the kind, the text, then x, y, width and height, and the style; rows with
// a fixed text end with the id's name as a string. The block for switching off repeats the one for
// switching on 92 units lower (edits at y 190 and 282), so a move in one needs the same move in
// the other. Nothing may be put between an edit and its up-down, or the up-down would attach to
// the wrong control. The recommended seconds are label text only; the edits start empty.
constexpr ControlTemplate kControls[] = {
    {IDC_PAGEDEF_HEADER, K::kStaticText, "컨트롤러의 기본적인 동작을 설정할 수 있습니다.", 6, 6, 448, 12, kNoStyle, "IDC_PAGEDEF_HEADER"},

    {IDC_PAD_FRAME, K::kEtchedFrame, "", 6, 30, 448, 38, kNoStyle},
    {IDC_PAD_STATIC_SETTING, K::kStaticText, "컨트롤러 제어용 패드 옵션을 설정해 주십시오.", 12, 36, 436, 8, kNoStyle, "IDC_PAD_STATIC_SETTING"},
    {IDC_PAD_CHECK_BEEP, K::kCheckBox, "비프음 사용", 24, 50, 100, 10, kTabStop, "IDC_PAD_CHECK_BEEP"},
    {IDC_PWRMACRO_CHECK_PCPD, K::kCheckBox, "PD 접점 트리거 사용", 190, 50, 110, 10, kTabStop, "IDC_PWRMACRO_CHECK_PCPD"},

    {IDC_PWRMACRO_FRAME, K::kEtchedFrame, "", 6, 80, 448, 56, kNoStyle},
    {IDC_PWRMACRO_STATIC_SETTING, K::kStaticText, "시작/종료할 때, 자동으로 전원 제어할 장치를 선택해 주십시오.", 12, 86, 436, 8, kNoStyle, "IDC_PWRMACRO_STATIC_SETTING"},
    {IDC_PWRMACRO_STATIC_PON, K::kStaticText, "시작할 때 :", 18, 102, 64, 8, kNoStyle, "IDC_PWRMACRO_STATIC_PON"},
    {IDC_PWRMACRO_CHECK_PONPD, K::kCheckBox, "PD 접점 동작", 90, 101, 70, 10, kTabStop, "IDC_PWRMACRO_CHECK_PONPD"},
    {IDC_PWRMACRO_CHECK_PONPROJ, K::kCheckBox, "PROJECTOR 켜기", 190, 101, 80, 10, kTabStop, "IDC_PWRMACRO_CHECK_PONPROJ"},
    {IDC_PWRMACRO_STATIC_POFF, K::kStaticText, "종료할 때 :", 18, 118, 64, 8, kNoStyle, "IDC_PWRMACRO_STATIC_POFF"},
    {IDC_PWRMACRO_CHECK_POFFPD, K::kCheckBox, "PD 접점 동작", 90, 117, 70, 10, kTabStop, "IDC_PWRMACRO_CHECK_POFFPD"},
    {IDC_PWRMACRO_CHECK_POFFPROJ, K::kCheckBox, "PROJECTOR 끄기", 190, 117, 80, 10, kTabStop, "IDC_PWRMACRO_CHECK_POFFPROJ"},

    // Up-downs follow their edits: each takes the control before it as its buddy and moves
    // into that edit's right edge, so the positions given to them here are not where they show.
    {IDC_MOTOR_FRAME_PROJON, K::kEtchedFrame, "", 6, 148, 448, 82, kNoStyle},
    {IDC_MOTOR_STATIC_PROJON1, K::kStaticText, "프로젝터가 켜질 때, 스크린/엘리베이션을 자동으로 내려오게 합니다.", 12, 154, 436, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJON1"},
    {IDC_MOTOR_STATIC_PROJON2, K::kStaticText, "스크린 추천 값 : 0초  /  엘리베이션 추천 값 : 0초", 12, 214, 436, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJON2"},
    {IDC_MOTOR_CHECK_PROJONM1, K::kCheckBox, "스크린 동작", 18, 171, 90, 10, kTabStop, "IDC_MOTOR_CHECK_PROJONM1"},
    {IDC_MOTOR_FRAME_PROJONM1, K::kEtchedFrame, "", 18, 184, 208, 22, kNoStyle},
    {IDC_MOTOR_EDIT_PROJONDELAYM1, K::kEdit, "", 24, 190, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJONDELAYM1, K::kUpDown, "", 13, 190, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJONDELAYM1, K::kStaticText, "초 후,", 60, 192, 25, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJONDELAYM1"},
    {IDC_MOTOR_EDIT_PROJONTIMEM1, K::kEdit, "", 94, 190, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJONTIMEM1, K::kUpDown, "", 83, 190, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJONTIMEM1, K::kStaticText, "초 동안 스크린 내림", 130, 192, 77, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJONTIMEM1"},
    {IDC_MOTOR_CHECK_PROJONM2, K::kCheckBox, "엘리베이션 동작", 234, 171, 90, 10, kTabStop, "IDC_MOTOR_CHECK_PROJONM2"},
    {IDC_MOTOR_FRAME_PROJONM2, K::kEtchedFrame, "", 234, 184, 214, 22, kNoStyle},
    {IDC_MOTOR_EDIT_PROJONDELAYM2, K::kEdit, "", 240, 190, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJONDELAYM2, K::kUpDown, "", 229, 190, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJONDELAYM2, K::kStaticText, "초 후,", 276, 192, 25, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJONDELAYM2"},
    {IDC_MOTOR_EDIT_PROJONTIMEM2, K::kEdit, "", 310, 190, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJONTIMEM2, K::kUpDown, "", 299, 190, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJONTIMEM2, K::kStaticText, "초 동안 엘리베이션 내림", 346, 192, 93, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJONTIMEM2"},

    {IDC_MOTOR_FRAME_PROJOFF, K::kEtchedFrame, "", 6, 240, 448, 84, kNoStyle},
    {IDC_MOTOR_STATIC_PROJOFF1, K::kStaticText, "프로젝터가 꺼질 때, 스크린/엘리베이션을 자동으로 올라가게 합니다.", 12, 246, 436, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJOFF1"},
    {IDC_MOTOR_STATIC_PROJOFF2, K::kStaticText, "스크린 추천 값 : 2초  /  엘리베이션 추천 값 : 60초 (프로젝터 환풍 팬 꺼질 때 까지의 시간)", 12, 306, 436, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJOFF2"},
    {IDC_MOTOR_CHECK_PROJOFFM1, K::kCheckBox, "스크린 동작", 18, 263, 90, 10, kTabStop, "IDC_MOTOR_CHECK_PROJOFFM1"},
    {IDC_MOTOR_FRAME_PROJOFFM1, K::kEtchedFrame, "", 18, 276, 208, 22, kNoStyle},
    {IDC_MOTOR_EDIT_PROJOFFDELAYM1, K::kEdit, "", 24, 282, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJOFFDELAYM1, K::kUpDown, "", 13, 282, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJOFFDELAYM1, K::kStaticText, "초 후,", 60, 284, 25, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJOFFDELAYM1"},
    {IDC_MOTOR_EDIT_PROJOFFTIMEM1, K::kEdit, "", 94, 282, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJOFFTIMEM1, K::kUpDown, "", 83, 282, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJOFFTIMEM1, K::kStaticText, "초 동안 스크린 올림", 130, 284, 77, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJOFFTIMEM1"},
    {IDC_MOTOR_CHECK_PROJOFFM2, K::kCheckBox, "엘리베이션 동작", 234, 263, 90, 10, kTabStop, "IDC_MOTOR_CHECK_PROJOFFM2"},
    {IDC_MOTOR_FRAME_PROJOFFM2, K::kEtchedFrame, "", 234, 276, 214, 22, kNoStyle},
    {IDC_MOTOR_EDIT_PROJOFFDELAYM2, K::kEdit, "", 240, 282, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJOFFDELAYM2, K::kUpDown, "", 229, 282, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJOFFDELAYM2, K::kStaticText, "초 후,", 276, 284, 25, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJOFFDELAYM2"},
    {IDC_MOTOR_EDIT_PROJOFFTIMEM2, K::kEdit, "", 310, 282, 30, 12, kNumberEditStyle},
    {IDC_MOTOR_SPIN_PROJOFFTIMEM2, K::kUpDown, "", 299, 282, 11, 12, kSpinStyle},
    {IDC_MOTOR_STATIC_PROJOFFTIMEM2, K::kStaticText, "초 동안 엘리베이션 올림", 346, 284, 93, 8, kNoStyle, "IDC_MOTOR_STATIC_PROJOFFTIMEM2"},
};

}  // namespace

// The page is 460x330, the size of the update page, and fits the main form's 468x350 tab area. The
// last frame ends at y 324 (240 + 84) and the frames at x 454 (6 + 448), which leaves a margin of
// 6 at the bottom and the right; a taller block has to take its room from the others. A const
// object at namespace scope is local to its file unless it was declared extern before, so the
// declaration in an included header is what lets other files use this one. The unnamed namespace
// lets each dialog file have its own kControls.
const DialogTemplate kBasicPage{IDD_BASIC_PAGE, 460, 330, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
