// Network settings page: Ethernet half (MAC, management port, IP and DNS) and web monitoring half.
#include "res/dialog_ids.h"
#include "res/dialogs.h"
#include "res/ids_network_page.h"

namespace ui::dialogs {
namespace {

using K = ControlKind;

// Shared by the six MAC boxes, each limited to two characters in the table. kNumberEditStyle would
// not do here: a MAC byte is written in hexadecimal, so a value such as 3C needs a letter, and
// kDigitsOnly is left out for that reason. The first three boxes add kReadOnly in their own
// entries rather than here, because adding it to this set would lock the last three as well.
// kTabStop stays on for all six, including the read-only ones.
constexpr std::uint32_t kMacEdit = kUpperCase | kAutoHScroll | kTabStop;

// Entry order carries meaning, so an entry can't be moved just to tidy the table. kSpinStyle
// contains kAutoBuddy, which binds an up-down to the edit before it, so the port spin must
// directly follow the port edit. A radio group runs from one kGroupStart to the next: the
// automatic and fixed IP buttons form one group, the two DNS buttons another, and the group box
// after each pair closes it. Without the flag on the DNS group box, later controls would fall into
// that group.
constexpr ControlTemplate kControls[] = {
    {IDC_PAGENETWORK_HEADER, K::kStaticText, "컨트롤러의 네트워크를 설정할 수 있습니다.", 6, 6, 448, 12, kNoStyle, "IDC_PAGENETWORK_HEADER"},

    {IDC_SYSETH_FRAME, K::kEtchedFrame, "", 6, 30, 448, 180, kNoStyle},
    {IDC_SYSETH_STATIC_CTRL, K::kStaticText, "컨트롤러 MAC 주소 및 원격 관리 포트를 설정할 수 있습니다.", 12, 36, 436, 8, kNoStyle, "IDC_SYSETH_STATIC_CTRL"},
    {IDC_SYSETH_STATIC_MAC, K::kStaticText, "MAC 주소:", 18, 54, 46, 8, kRightAlign, "IDC_SYSETH_STATIC_MAC"},
    // The vendor part of the MAC address is shown, not edited.
    {IDC_SYSETH_EDIT_MAC1, K::kEdit, "", 70, 52, 18, 12, kMacEdit | kReadOnly, "", 2},
    {IDC_SYSETH_EDIT_MAC2, K::kEdit, "", 88, 52, 18, 12, kMacEdit | kReadOnly, "", 2},
    {IDC_SYSETH_EDIT_MAC3, K::kEdit, "", 106, 52, 18, 12, kMacEdit | kReadOnly, "", 2},
    {IDC_SYSETH_EDIT_MAC4, K::kEdit, "", 124, 52, 18, 12, kMacEdit, "", 2},
    {IDC_SYSETH_EDIT_MAC5, K::kEdit, "", 142, 52, 18, 12, kMacEdit, "", 2},
    {IDC_SYSETH_EDIT_MAC6, K::kEdit, "", 160, 52, 18, 12, kMacEdit, "", 2},
    {IDC_SYSETH_STATIC_CTRLPORT, K::kStaticText, "관리 포트:", 216, 54, 46, 8, kRightAlign, "IDC_SYSETH_STATIC_CTRLPORT"},
    {IDC_SYSETH_EDIT_CTRLPORT, K::kEdit, "", 268, 52, 54, 12, kNumberEditStyle},
    // Moves into the right edge of 4011 when created.
    {IDC_SYSETH_SPIN_CTRLPORT, K::kUpDown, "", 328, 52, 11, 12, kSpinStyle},

    {IDC_IPCONF_STATIC_NETWORK, K::kStaticText, "컨트롤러의 네트워크 주소를 설정 할 수 있습니다.", 12, 76, 436, 8, kNoStyle, "IDC_IPCONF_STATIC_NETWORK"},
    {IDC_IPCONF_RADIO_DHCP1, K::kRadioButton, "자동으로 IP 주소 받기", 18, 93, 206, 10, kGroupStart | kTabStop, "IDC_IPCONF_RADIO_DHCP1"},
    {IDC_IPCONF_RADIO_DHCP0, K::kRadioButton, "다음 IP 주소 사용", 18, 107, 206, 10, kNoStyle, "IDC_IPCONF_RADIO_DHCP0"},
    // kGroupStart here ends the IP radio group.
    {IDC_IPCONF_GROUP_IP, K::kGroupBox, "", 18, 119, 196, 60, kGroupStart},
    {IDC_IPCONF_STATIC_IPADDR, K::kStaticText, "IP 주소:", 26, 132, 76, 8, kNoStyle, "IDC_IPCONF_STATIC_IPADDR"},
    {IDC_IPCONF_IPADDR, K::kIpAddress, "", 108, 130, 100, 12, kTabStop},
    {IDC_IPCONF_STATIC_SUBNET, K::kStaticText, "서브넷 마스크:", 26, 148, 76, 8, kNoStyle, "IDC_IPCONF_STATIC_SUBNET"},
    {IDC_IPCONF_SUBNET, K::kIpAddress, "", 108, 146, 100, 12, kTabStop},
    {IDC_IPCONF_STATIC_GATEWAY, K::kStaticText, "기본 게이트웨이:", 26, 164, 76, 8, kNoStyle, "IDC_IPCONF_STATIC_GATEWAY"},
    {IDC_IPCONF_GATEWAY, K::kIpAddress, "", 108, 162, 100, 12, kTabStop},
    {IDC_IPCONF_RADIO_AUTODNS1, K::kRadioButton, "자동으로 DNS 서버 주소 받기", 226, 93, 206, 10, kGroupStart | kTabStop, "IDC_IPCONF_RADIO_AUTODNS1"},
    {IDC_IPCONF_RADIO_AUTODNS0, K::kRadioButton, "다음 DNS 서버 주소 사용", 226, 107, 206, 10, kNoStyle, "IDC_IPCONF_RADIO_AUTODNS0"},
    {IDC_IPCONF_GROUP_DNS, K::kGroupBox, "", 226, 119, 196, 44, kGroupStart},
    {IDC_IPCONF_STATIC_DNS1, K::kStaticText, "기본 DNS 서버:", 234, 132, 76, 8, kNoStyle, "IDC_IPCONF_STATIC_DNS1"},
    {IDC_IPCONF_DNS1, K::kIpAddress, "", 316, 130, 100, 12, kTabStop},
    {IDC_IPCONF_STATIC_DNS2, K::kStaticText, "보조 DNS 서버:", 234, 148, 76, 8, kNoStyle, "IDC_IPCONF_STATIC_DNS2"},
    {IDC_IPCONF_DNS2, K::kIpAddress, "", 316, 146, 100, 12, kTabStop},
    {IDC_IPCONF_BUTTON_OK, K::kPushButton, "적용", 316, 186, 64, 18, kTabStop, "IDC_IPCONF_BUTTON_OK"},
    {IDC_IPCONF_BUTTON_CANCEL, K::kPushButton, "취소", 384, 186, 64, 18, kTabStop, "IDC_IPCONF_BUTTON_CANCEL"},

    {IDC_WEBMAN_FRAME, K::kEtchedFrame, "", 6, 220, 448, 104, kNoStyle},
    {IDC_WEBMAN_STATIC_SETTING, K::kStaticText, "웹방식 관제프로그램을 설정할 수 있습니다.", 12, 226, 436, 8, kNoStyle, "IDC_WEBMAN_STATIC_SETTING"},
    {IDC_WEBMAN_CHECK_ENABLE, K::kCheckBox, "웹방식 관제프로그램을 사용합니다.", 18, 243, 360, 10, kTabStop, "IDC_WEBMAN_CHECK_ENABLE"},
    {IDC_WEBMAN_GROUP_SERVER, K::kGroupBox, "", 18, 253, 242, 63, kNoStyle},
    {IDC_WEBMAN_STATIC_HOST, K::kStaticText, "관제서버 주소:", 26, 266, 76, 8, kNoStyle, "IDC_WEBMAN_STATIC_HOST"},
    // The limits leave room for the terminating zero of the 60- and 64-byte fields.
    {IDC_WEBMAN_EDIT_HOST, K::kEdit, "", 108, 264, 130, 12, kEditStyle, "", 59},
    {IDC_WEBMAN_STATIC_URL, K::kStaticText, "웹페이지 경로:", 26, 282, 76, 8, kNoStyle, "IDC_WEBMAN_STATIC_URL"},
    {IDC_WEBMAN_EDIT_URL, K::kEdit, "", 108, 280, 130, 12, kEditStyle, "", 63},
    {IDC_WEBMAN_STATIC_INDEX, K::kStaticText, "고유 인덱스:", 26, 298, 76, 8, kNoStyle, "IDC_WEBMAN_STATIC_INDEX"},
    {IDC_WEBMAN_EDIT_INDEX, K::kEdit, "", 108, 296, 130, 12, kEditStyle, "", 63},
    {IDC_WEBMAN_PICTURE_STATUS, K::kPicture, "", 242, 265, 11, 11, kNoStyle, "", 0, IDB_STATUS_GREY},
    {IDC_WEBMAN_PICTURE_URL, K::kPicture, "", 242, 281, 11, 11, kNoStyle, "", 0, IDB_STATUS_GREY},
    {IDC_WEBMAN_BUTTON_OK, K::kPushButton, "적용", 316, 298, 64, 18, kTabStop, "IDC_WEBMAN_BUTTON_OK"},
    {IDC_WEBMAN_BUTTON_CANCEL, K::kPushButton, "취소", 384, 298, 64, 18, kTabStop, "IDC_WEBMAN_BUTTON_CANCEL"},
};

}  // namespace

// The two frames fill the 460 by 330 page with a margin of 6: the Ethernet frame ends at 30 + 180
// = 210, the web frame runs from 220 to 324, and both end at 6 + 448 = 454 across. A taller half
// must take its room from the other or enlarge the page. The include of dialogs.h is needed for
// linking too: a namespace-scope const has internal linkage unless an extern declaration comes
// first, and FindDialogTemplate refers to this object from another source file.
const DialogTemplate kNetworkPage{IDD_NETWORK_PAGE, 460, 330, kDialogFontFace, kDialogPointSize, kControls};

}  // namespace ui::dialogs
