// Projector page: name, control method, protocol file buttons and the host area of the sub-pages.
#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_projector_page.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

constexpr ControlTemplate kControls[] = {
    // The header text is kept as the product ships it.
    {IDC_PAGEPROJ_HEADER, K::kStaticText, "프로텍터 제어 방식을 선택해서 설정할 수 있습니다.", 6, 6, 360, 12, kNoStyle, "IDC_PAGEPROJ_HEADER"},
    {IDC_PROJ_FRAME_NAME, K::kEtchedFrame, "", 6, 30, 448, 28, kNoStyle},
    {IDC_PROJ_STATIC_NAME, K::kStaticText, "이름 :", 12, 40, 25, 8, kNoStyle, "IDC_PROJ_STATIC_NAME"},
    // 19 characters: the name field holds 19 bytes of text and its terminating zero.
    {IDC_PROJ_EDIT_NAME, K::kEdit, "", 42, 38, 120, 12, kEditStyle, "", 19},
    {IDC_PROJ_STATIC_TYPE, K::kStaticText, "제어 방식 :", 176, 40, 45, 8, kRightAlign, "IDC_PROJ_STATIC_TYPE"},
    {IDC_PROJ_COMBO_TYPE, K::kDropDownList, "", 226, 38, 54, 44, kTabStop},
    {IDC_PROJ_BUTTON_FILEIMPORT, K::kPushButton, "파일에서 가져오기", 293, 36, 76, 16, kTabStop, "IDC_PROJ_BUTTON_FILEIMPORT"},
    {IDC_PROJ_BUTTON_FILEEXPORT, K::kPushButton, "파일로 내보내기", 372, 36, 76, 16, kTabStop, "IDC_PROJ_BUTTON_FILEEXPORT"},
    {IDC_PROJ_BUTTON_RESETDATA, K::kPushButton, "데이터 초기화", 372, 6, 76, 16, kHidden | kTabStop},
    {IDC_PROJ_FRAME_SUBPAGE, K::kEtchedFrame, "", 6, 74, 448, 250, kHidden},
};

}  // namespace

const DialogTemplate kProjectorPage{IDD_PROJECTOR_PAGE, 460, 330, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
