#include "app/link_notices.h"

#include <array>
#include <cstdio>

#include "pages/page_language.h"
#include "platform/language_texts.h"

namespace app {

namespace {

struct FieldLabel {
  std::uint16_t first;
  std::uint16_t last;
  std::string_view key;
};

// Controller address ranges of the fields the pages write, named by the label beside
// their control. Bytes shared by several controls (the power macro and motor action
// bits, the network flags) are left to the address.
constexpr std::array<FieldLabel, 32> kFieldLabels = {{
    {0x010, 0x010, "IDC_PAD_CHECK_BEEP"},
    {0x021, 0x024, "IDC_MOTOR_CHECK_PROJONM1"},
    {0x025, 0x028, "IDC_MOTOR_CHECK_PROJONM2"},
    {0x030, 0x035, "IDC_SYSETH_STATIC_MAC"},
    {0x037, 0x03A, "IDC_IPCONF_STATIC_IPADDR"},
    {0x03B, 0x03E, "IDC_IPCONF_STATIC_GATEWAY"},
    {0x03F, 0x042, "IDC_IPCONF_STATIC_SUBNET"},
    {0x043, 0x046, "IDC_IPCONF_STATIC_DNS1"},
    {0x047, 0x04A, "IDC_IPCONF_STATIC_DNS2"},
    {0x04B, 0x04C, "IDC_SYSETH_STATIC_CTRLPORT"},
    {0x100, 0x101, "IDC_PROJRS_STATIC_COMM"},
    {0x102, 0x102, "IDC_PROJ_STATIC_TYPE"},
    {0x103, 0x106, "IDC_PROJPL_STATIC_IPADDR"},
    {0x107, 0x108, "IDC_PROJPL_STATIC_CTRLPORT"},
    {0x109, 0x10A, "IDC_PROJPL_STATIC_IN1"},
    {0x10B, 0x10C, "IDC_PROJPL_STATIC_IN2"},
    {0x10D, 0x10E, "IDC_PROJPL_STATIC_IN3"},
    {0x10F, 0x110, "IDC_PROJPL_STATIC_IN4"},
    {0x111, 0x111, "IDC_PROJPL_STATIC_CUT"},
    {0x112, 0x125, "IDC_PROJ_STATIC_NAME"},
    // The eight RS-232 command records of 21 bytes, in the editor's row order.
    {0x126 + 21 * 0, 0x126 + 21 * 1 - 1, "IDC_PROJRS_STATIC_PON"},
    {0x126 + 21 * 1, 0x126 + 21 * 2 - 1, "IDC_PROJRS_STATIC_POFF"},
    {0x126 + 21 * 2, 0x126 + 21 * 3 - 1, "IDC_PROJRS_STATIC_IN1"},
    {0x126 + 21 * 3, 0x126 + 21 * 4 - 1, "IDC_PROJRS_STATIC_IN2"},
    {0x126 + 21 * 4, 0x126 + 21 * 5 - 1, "IDC_PROJRS_STATIC_IN3"},
    {0x126 + 21 * 5, 0x126 + 21 * 6 - 1, "IDC_PROJRS_STATIC_IN4"},
    {0x126 + 21 * 6, 0x126 + 21 * 7 - 1, "IDC_PROJRS_STATIC_CUT"},
    {0x126 + 21 * 7, 0x126 + 21 * 8 - 1, "IDC_PROJRS_STATIC_SHOW"},
    {0x200, 0x200, "IDC_WEBMAN_CHECK_ENABLE"},
    {0x201, 0x23E, "IDC_WEBMAN_STATIC_HOST"},  // port and server address share one edit
    {0x23F, 0x27E, "IDC_WEBMAN_STATIC_URL"},
    {0x27F, 0x2BE, "IDC_WEBMAN_STATIC_INDEX"},
}};
static_assert(0x126 + 21 * 8 - 1 == 0x1CD, "the command records end the projector block");

// A label as a name: "이름 :" -> "이름".
std::string WithoutTrailingColon(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  return text;
}


}  // namespace

std::string_view FieldLabelKey(std::uint16_t address) {
  for (const FieldLabel& field : kFieldLabels)
    if (address >= field.first && address <= field.last) return field.key;
  return {};
}

QString UnsavedSettingText(std::uint16_t address) {
  std::string name;
  if (const std::string_view key = FieldLabelKey(address); !key.empty())
    name = WithoutTrailingColon(platform::CurrentLanguage().GetText(key));
  if (name.empty()) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%03X", address);
    name = text;
  }
  return pages::FormattedLanguageText("IDS_MSG_NOTSAVED", {name});
}

QString NoAnswerText(const std::string& address) { return pages::FormattedLanguageText("IDS_TCP_NOANSWER", {address}); }

QString NetworkLostText(const std::string& address) { return pages::FormattedLanguageText("IDS_TCP_LOST", {address}); }

}  // namespace app
