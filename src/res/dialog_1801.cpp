// Firmware update page: the controller's version, the file to upload and the upload progress.
#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_update_page.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

// Laid out like the other pages: header on top, each group an etched frame with its title
// on the first line.
constexpr ControlTemplate kControls[] = {
    {IDC_PAGEUPDATE_HEADER, K::kStaticText, "펌웨어 업그레이드를 적용하여 시스템을 최신버전으로 유지할 수 있습니다.", 6, 6, 448, 12, kNoStyle, "IDC_PAGEUPDATE_HEADER"},

    {IDC_FIRMWARE_FRAME_INFO, K::kEtchedFrame, "", 6, 30, 448, 38, kNoStyle},
    {IDC_FIRMWARE_STATIC_INFO1, K::kStaticText, "펌웨어 정보 :", 12, 36, 436, 8, kNoStyle, "IDC_FIRMWARE_STATIC_INFO1"},
    {IDC_FIRMWARE_STATIC_INFO2, K::kStaticText, "%s  V%d.%d.%2d%2d", 24, 50, 424, 8, kNoStyle, "IDC_FIRMWARE_STATIC_INFO2"},

    {IDC_FIRMWARE_FRAME_UPDATE, K::kEtchedFrame, "", 6, 80, 448, 124, kNoStyle},
    {IDC_FIRMWARE_STATIC_UPDATE1, K::kStaticText, "펌웨어 업그레이드를 통해 시스템의 펌웨어를 업그레이드 할 수 있습니다.", 12, 86, 436, 8, kNoStyle, "IDC_FIRMWARE_STATIC_UPDATE1"},
    {IDC_FIRMWARE_STATIC_UPDATE2, K::kStaticText, "[찾아보기] 버튼을 클릭해 제공받은 펌웨어 파일을 선택합니다.", 24, 102, 424, 8, kNoStyle, "IDC_FIRMWARE_STATIC_UPDATE2"},
    {IDC_FIRMWARE_STATIC_UPDATE3, K::kStaticText, "[업그레이드] 버튼을 클릭해 펌웨어를 시작합니다.", 24, 114, 424, 8, kNoStyle, "IDC_FIRMWARE_STATIC_UPDATE3"},
    {IDC_FIRMWARE_EDIT_PATH, K::kEdit, "", 24, 132, 344, 12, kReadOnly | kEditStyle},
    {IDC_FIRMWARE_BUTTON_BROWSE, K::kPushButton, "찾아보기", 380, 129, 68, 18, kTabStop, "IDC_FIRMWARE_BUTTON_BROWSE"},
    {IDC_FIRMWARE_PROGRESS, K::kProgressText, "", 24, 156, 344, 14, kNoStyle},
    {IDC_FIRMWARE_BUTTON_START, K::kPushButton, "업그레이드", 380, 154, 68, 18, kTabStop, "IDC_FIRMWARE_BUTTON_START"},
    // Usable only while an upload runs.
    {IDC_FIRMWARE_BUTTON_STOP, K::kPushButton, "중지", 380, 179, 68, 18, kTabStop, "IDC_FIRMWARE_BUTTON_STOP"},
};

}  // namespace

const DialogTemplate kUpdatePage{IDD_UPDATE_PAGE, 460, 330, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
