// What the pages show of the settings image, with the image set directly and no link.
#include <gtest/gtest.h>

#include <QLabel>
#include <cstring>

#include "pages/firmware/CTabPageUPDATE.h"
#include "pages/CTabPageDEF.h"
#include "pages/CTabPageNETWORK.h"
#include "pages/projector/CSubPROJ1.h"
#include "pages/projector/CSubPROJ2.h"
#include "pages/projector/CTabPagePROJ.h"
#include "projector/command_text.h"
#include "platform/language_texts.h"
#include "proxy/COrvaneProc.h"
#include "protocol/settings_image.h"
#include "res/ids_basic_page.h"
#include "res/ids_network_page.h"
#include "res/ids_projector_page.h"
#include "res/ids_projector_pjlink.h"
#include "res/ids_projector_rs232.h"
#include "res/ids_update_page.h"
#include "support/window_fixture.h"
#include "ui/combo_box.h"
#include "ui/ip_address_edit.h"

namespace {

namespace p = protocol;

// The tests here need no controller: they write bytes straight into the proxy's settings image or
// its info block, have a page refill itself, and compare the control texts and states with those
// bytes. A page picks up a changed byte when its fill method runs, so writes have to come before
// UpdateFromImage or FillOnConnection.
class PagesTest : public testing_support::WindowFixture<> {
 protected:
  // The base fixture is set up first, then the connected flag is raised by hand. Without the flag,
  // the basic page would clear its controls instead of showing the image.
  void SetUp() override {
    WindowFixture::SetUp();
    proxy_.SetConnected(1);
  }

  // Two separate buffers: image() holds the stored settings, info() what the controller reports
  // about itself, such as the addresses in use, the status byte and the firmware version.
  std::uint8_t* image() { return proxy_.Image(); }
  std::uint8_t* info() { return proxy_.Info(); }
  // Stores the low byte first: 5000 is 0x1388, so 0x88 goes to offset and 0x13 to offset + 1. The
  // value has to lie in 0 to 65535, since the casts drop higher bits.
  void PutU16(int offset, int value) {
    image()[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image()[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  // Copies the characters without a closing zero, so the bytes behind them keep their old content.
  // Writing a short text over a longer one would leave the tail of the old one in the field.
  void PutText(int offset, const char* text) { std::memcpy(image() + offset, text, std::strlen(text)); }
};

TEST_F(PagesTest, BasicPageShowsBitsAndTimingsAndClearsWithoutConnection) {
  CTabPageDEF page(document_);
  image()[p::kPadOptions] = p::kPadBeep;
  // Two macro bits are set and the one for PD at power-on is left out, so a page that mixed up the
  // bits would fail one of the three checks below.
  image()[p::kPowerMacro] = p::kMacroEndPd | p::kMacroPdTrigger;
  image()[p::kMotorAction] = 0x0E;  // screen lowering off
  image()[p::kScreenOffRunTime] = 250;  // 0x22, above the range
  image()[p::kScreenOnDelay] = 0;       // 0x23
  image()[p::kElevationOnRunTime] = 17; // 0x28
  page.UpdateFromImage();

  EXPECT_TRUE(page.IsReady());
  EXPECT_TRUE(page.GetCheck(IDC_PAD_CHECK_BEEP));
  EXPECT_FALSE(page.GetCheck(IDC_PWRMACRO_CHECK_PONPD));
  EXPECT_TRUE(page.GetCheck(IDC_PWRMACRO_CHECK_POFFPD));
  EXPECT_TRUE(page.GetCheck(IDC_PWRMACRO_CHECK_PCPD));
  EXPECT_FALSE(page.GetCheck(IDC_MOTOR_CHECK_PROJONM1));
  EXPECT_TRUE(page.GetCheck(IDC_MOTOR_CHECK_PROJOFFM2));
  // 250 is above the upper end of the spin range and appears as 240. The next check makes sure
  // that showing it does not alter the image, which would otherwise change a setting nobody
  // edited.
  EXPECT_EQ(page.GetText(IDC_MOTOR_EDIT_PROJOFFTIMEM1), QStringLiteral("240"));
  EXPECT_EQ(image()[p::kScreenOffRunTime], 250);  // shown clamped, kept as read
  // A stored zero is shown as "0", which differs from the empty text that a page without a
  // connection shows.
  EXPECT_EQ(page.GetText(IDC_MOTOR_EDIT_PROJONDELAYM1), QStringLiteral("0"));
  EXPECT_EQ(page.GetText(IDC_MOTOR_EDIT_PROJONTIMEM2), QStringLiteral("17"));
  // An unchecked motor box greys its delay, not its running time.
  for (int id : {IDC_MOTOR_EDIT_PROJONDELAYM1, IDC_MOTOR_SPIN_PROJONDELAYM1, IDC_MOTOR_STATIC_PROJONDELAYM1})
    EXPECT_FALSE(page.IsEnabled(id)) << id;
  EXPECT_TRUE(page.IsEnabled(IDC_MOTOR_EDIT_PROJONTIMEM1));
  EXPECT_TRUE(page.IsEnabled(IDC_MOTOR_EDIT_PROJONDELAYM2));

  // The image bytes stay as they were, so the cleared boxes and empty edits below can come from
  // the connection flag alone. Lowering it is followed by a refill, which does the clearing.
  proxy_.SetConnected(0);
  page.UpdateFromImage();
  EXPECT_FALSE(page.IsReady());
  EXPECT_FALSE(page.GetCheck(IDC_PAD_CHECK_BEEP));
  EXPECT_FALSE(page.GetCheck(IDC_MOTOR_CHECK_PROJOFFM2));
  EXPECT_TRUE(page.GetText(IDC_MOTOR_EDIT_PROJOFFTIMEM1).isEmpty());
  EXPECT_TRUE(page.GetText(IDC_MOTOR_EDIT_PROJONDELAYM1).isEmpty());
}

TEST_F(PagesTest, NetworkPageShowsPortsAndTheMonitoringHost) {
  struct Case {
    int management_port;
    const char* shown_port;
    int monitor_port;
    const char* shown_host;
  };
  // Each row pairs a management port with a monitoring port. The host is shown bare for ports 80
  // and 0, while 8080 is appended after a colon.
  const Case cases[] = {
      {5000, "5000", 80, "10.0.0.5"},
      {0, "1", 0, "10.0.0.5"},  // below the spin range: its lower end
      {65535, "65535", 8080, "10.0.0.5:8080"},
  };
  for (const Case& c : cases) {
    // A new page for each row, so that a text left by the row before cannot satisfy the checks.
    CTabPageNETWORK page(document_);
    image()[p::kMacAddress + 5] = 1;  // 00 01: complete, left alone
    PutU16(p::kManagementPort, c.management_port);
    PutU16(p::kMonitorPort, c.monitor_port);
    PutText(p::kMonitorHost, "10.0.0.5");
    page.FillOnConnection();
    EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_CTRLPORT), QString::fromLatin1(c.shown_port)) << c.management_port;
    EXPECT_EQ(page.GetText(IDC_WEBMAN_EDIT_HOST), QString::fromLatin1(c.shown_host)) << c.monitor_port;
    // Address bytes are shown with two digits, so 0 becomes "00" and 1 becomes "01".
    EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC5), QStringLiteral("00"));
    EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC6), QStringLiteral("01"));
  }
}

TEST_F(PagesTest, NetworkPageShowsStoredOrReportedAddressesByMode) {
  // Stored and reported addresses differ on purpose: the text on the page then tells which buffer
  // it was taken from.
  const std::uint8_t stored_ip[] = {192, 168, 1, 10};
  const std::uint8_t stored_dns[] = {192, 168, 1, 1};
  const std::uint8_t used_ip[] = {10, 1, 2, 3};
  const std::uint8_t used_dns[] = {10, 1, 2, 254};
  std::memcpy(image() + p::kIpAddress, stored_ip, 4);
  std::memcpy(image() + p::kPrimaryDns, stored_dns, 4);
  std::memcpy(info() + p::kInfoIpAddress, used_ip, 4);
  std::memcpy(info() + p::kInfoPrimaryDns, used_dns, 4);
  image()[p::kMacAddress + 5] = 1;

  CTabPageNETWORK page(document_);
  // Automatic DNS is set without DHCP, a combination the page does not offer. It selects fixed
  // DNS, disables the automatic choice and shows the stored addresses.
  image()[p::kNetworkFlags] = p::kNetAutoDns;  // fixed IP forces fixed DNS on the page
  page.FillOnConnection();
  EXPECT_TRUE(page.GetCheck(IDC_IPCONF_RADIO_DHCP0));
  EXPECT_FALSE(page.GetCheck(IDC_IPCONF_RADIO_AUTODNS1));
  EXPECT_TRUE(page.GetCheck(IDC_IPCONF_RADIO_AUTODNS0));
  EXPECT_FALSE(page.IsEnabled(IDC_IPCONF_RADIO_AUTODNS1));
  EXPECT_TRUE(page.IsEnabled(IDC_IPCONF_IPADDR));
  EXPECT_EQ(page.GetText(IDC_IPCONF_IPADDR), QStringLiteral("192.168.1.10"));
  EXPECT_EQ(page.GetText(IDC_IPCONF_DNS1), QStringLiteral("192.168.1.1"));
  EXPECT_TRUE(page.IpAddress(IDC_IPCONF_GATEWAY)->IsBlank());  // all zero

  image()[p::kNetworkFlags] = p::kNetDhcp | p::kNetAutoDns;
  page.FillOnConnection();
  EXPECT_TRUE(page.GetCheck(IDC_IPCONF_RADIO_DHCP1));
  EXPECT_TRUE(page.GetCheck(IDC_IPCONF_RADIO_AUTODNS1));
  EXPECT_FALSE(page.IsEnabled(IDC_IPCONF_IPADDR));
  EXPECT_FALSE(page.IsEnabled(IDC_IPCONF_DNS1));
  EXPECT_EQ(page.GetText(IDC_IPCONF_IPADDR), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(page.GetText(IDC_IPCONF_DNS1), QStringLiteral("10.1.2.254"));
}

TEST_F(PagesTest, NetworkPageWebFieldsFollowTheEnableByteAndTheStatusPictureBitSix) {
  CTabPageNETWORK page(document_);
  image()[p::kMacAddress + 5] = 1;
  PutText(p::kMonitorPath, "/orvane/report");
  // The byte is compared with 1, not tested for being nonzero: 2 leaves the box unchecked and the
  // path field disabled. The path text is shown in both cases.
  for (std::uint8_t enable : {std::uint8_t{1}, std::uint8_t{2}}) {
    image()[p::kWebMonitoring] = enable;
    page.FillOnConnection();
    EXPECT_EQ(page.GetCheck(IDC_WEBMAN_CHECK_ENABLE), enable == 1);
    EXPECT_EQ(page.IsEnabled(IDC_WEBMAN_EDIT_URL), enable == 1);
    EXPECT_EQ(page.GetText(IDC_WEBMAN_EDIT_URL), QStringLiteral("/orvane/report"));
  }

  // Fetches the pixmap anew at each call, since SetStatusPicture may replace it. It is converted
  // to QImage because that type compares by pixel content.
  const auto picture = [&] { return page.ControlAs<QLabel>(IDC_WEBMAN_PICTURE_STATUS)->pixmap().toImage(); };
  // 0x40 has bit 6 alone and 0xBF every bit except 6. The pair gives grey and then green, so a
  // page looking at another bit would fail.
  info()[p::kInfoStatus] = 0x40;
  page.SetStatusPicture();
  EXPECT_EQ(picture(), page.GreyPicture().toImage());
  info()[p::kInfoStatus] = 0xBF;
  page.SetStatusPicture();
  EXPECT_EQ(picture(), page.GreenPicture().toImage());
  EXPECT_FALSE(page.IsShown(IDC_WEBMAN_PICTURE_STATUS));
}

TEST_F(PagesTest, ProjectorPageShowsTheSubPageOfTheMethod) {
  CTabPagePROJ page(document_);
  // The page itself is not shown in this test, so isVisible() would be false for both sub-pages
  // whatever the method. isVisibleTo(&page) asks whether a sub-page would appear along with its
  // parent.
  EXPECT_FALSE(page.Rs232Page()->isVisibleTo(&page));
  EXPECT_FALSE(page.PjLinkPage()->isVisibleTo(&page));

  PutText(p::kProjectorName, "강의실 A");  // stored as UTF-8
  image()[p::kProjectorFlags] = p::kProjectorPjlink;
  const std::uint8_t address[] = {0xC0, 0xA8, 0x00, 0x64};
  std::memcpy(image() + p::kPjlinkAddress, address, 4);
  PutU16(p::kPjlinkPort, 4352);
  // Each input code takes two bytes: '3' '1' fill the first, '1' and a zero the second, and the
  // third stays zero. They are expected as "31", "1" and an empty text.
  PutText(p::kPjlinkInputs, "31");
  image()[p::kPjlinkInputs + 2] = '1';  // "1", then a zero byte
  // One character stands for both mute boxes: with '3', video and audio are checked together.
  image()[p::kPjlinkAvMute] = '3';
  page.UpdateFromImage();
  EXPECT_EQ(page.GetText(IDC_PROJ_EDIT_NAME), QStringLiteral("강의실 A"));
  EXPECT_TRUE(page.PjLinkPage()->isVisibleTo(&page));
  EXPECT_FALSE(page.Rs232Page()->isVisibleTo(&page));
  // With PJLink there is no projector type to choose, so the combo has no selection and file
  // import and export are disabled.
  EXPECT_EQ(page.Combo(IDC_PROJ_COMBO_TYPE)->GetCurSel(), -1);
  EXPECT_FALSE(page.IsEnabled(IDC_PROJ_BUTTON_FILEIMPORT));
  EXPECT_FALSE(page.IsEnabled(IDC_PROJ_BUTTON_FILEEXPORT));
  CSubPROJ2& pjlink = *page.PjLinkPage();
  EXPECT_EQ(pjlink.GetText(IDC_PROJPL_IPADDR), QStringLiteral("192.168.0.100"));
  EXPECT_EQ(pjlink.GetText(IDC_PROJPL_EDIT_CTRLPORT), QStringLiteral("4352"));
  EXPECT_EQ(pjlink.GetText(IDC_PROJPL_EDIT_IN1), QStringLiteral("31"));
  EXPECT_EQ(pjlink.GetText(IDC_PROJPL_EDIT_IN2), QStringLiteral("1"));
  EXPECT_TRUE(pjlink.GetText(IDC_PROJPL_EDIT_IN3).isEmpty());
  EXPECT_TRUE(pjlink.GetCheck(IDC_PROJPL_CHECK_CUTV));
  EXPECT_TRUE(pjlink.GetCheck(IDC_PROJPL_CHECK_CUTA));

  // The flags are assigned, not or-ed, which drops the PJLink bit. The next UpdateFromImage must
  // therefore swap the sub-pages on a page already filled once.
  image()[p::kProjectorFlags] = p::kProjectorShowAsText;  // RS-232, commands as characters
  image()[p::kProjectorBaudIndex] = 4;                    // 9600
  // Parity and stop bits sit in fields of one byte. The value 2 in each is shown as "ODD" and "2",
  // and the remaining bits, left at zero, give 8 data bits.
  image()[p::kProjectorLineFrame] = (2 << p::kLineParityShift) | (2 << p::kLineStopBitsShift);
  std::uint8_t* power_on = image() + p::Rs232RecordOffset(0);
  power_on[p::kRecordTiming] = 0x22;  // 3 sends, 1.5 s
  const std::uint8_t command[] = {'P', 'W', 'R', ' ', 'O', 'N', 0x0D};
  power_on[p::kRecordLength] = sizeof command;
  std::memcpy(power_on + p::kRecordCommand, command, sizeof command);
  // Records count from 0 and rows on the page from 1, so record 7 is checked through row 8.
  std::uint8_t* overlong = image() + p::Rs232RecordOffset(7);
  overlong[p::kRecordLength] = 200;  // beyond the record: shown as its 19 bytes
  std::memset(overlong + p::kRecordCommand, 'x', p::kRecordCommandMax);
  page.UpdateFromImage();
  EXPECT_TRUE(page.Rs232Page()->isVisibleTo(&page));
  EXPECT_FALSE(page.PjLinkPage()->isVisibleTo(&page));
  EXPECT_EQ(page.Combo(IDC_PROJ_COMBO_TYPE)->GetCurSel(), 0);
  EXPECT_TRUE(page.IsEnabled(IDC_PROJ_BUTTON_FILEIMPORT));
  CSubPROJ1& rs232 = *page.Rs232Page();
  EXPECT_TRUE(rs232.IsReady());
  EXPECT_TRUE(rs232.GetCheck(IDC_PROJRS_CHECK_CHARMODE));
  EXPECT_EQ(rs232.GetText(ProjRsRowBase(1) + kProjRsEdit), QStringLiteral("P W R SP O N 0D"));
  EXPECT_EQ(rs232.GetText(ProjRsRowBase(8) + kProjRsEdit).count(u'x'), p::kRecordCommandMax);
  EXPECT_EQ(rs232.GetText(IDC_PROJRS_COMBO_BAUDRATE), QStringLiteral("9600"));
  EXPECT_EQ(rs232.GetText(IDC_PROJRS_COMBO_PARITY), QStringLiteral("ODD"));
  EXPECT_EQ(rs232.GetText(IDC_PROJRS_COMBO_STOPBITS), QStringLiteral("2"));
  EXPECT_EQ(rs232.GetText(IDC_PROJRS_COMBO_DATABITS), QStringLiteral("8"));
  EXPECT_EQ(rs232.GetText(ProjRsRowBase(1) + kProjRsSendCount), QStringLiteral("3"));
  EXPECT_EQ(rs232.GetText(ProjRsRowBase(1) + kProjRsInterval), QStringLiteral("1.5"));

  // A baud index the list does not have keeps the list's selection.
  image()[p::kProjectorBaudIndex] = p::kNoBaudIndex;
  page.UpdateFromImage();
  // Index 4 from the earlier fill is still selected, hence 9600 again.
  EXPECT_EQ(rs232.GetText(IDC_PROJRS_COMBO_BAUDRATE), QStringLiteral("9600"));
}

// The flag chooses between the two notations. As characters, a space becomes "SP" so that it is
// not lost among the separating blanks; 0x21 and 0x7E appear as themselves, while 0x0D, 0x7F and
// 0xFF fall back to two hex digits.
TEST(CommandText, BytesAreShownOneTokenEach) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* characters;
    const char* hex;
  };
  const Case cases[] = {
      {{0x01, 0x02, 0x0D}, "01 02 0D", "01 02 0D"},
      {{0x50, 0x57, 0x52, 0x20, 0x4F, 0x4E, 0x0D}, "P W R SP O N 0D", "50 57 52 20 4F 4E 0D"},
      {{0x20, 0x0D, 0x0A}, "SP 0D 0A", "20 0D 0A"},
      {{0x7E, 0x7F, 0x21, 0xFF}, "~ 7F ! FF", "7E 7F 21 FF"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    // For the empty row data() may be a null pointer, so BytesToText has to cope with null when
    // the length is 0.
    EXPECT_EQ(projector::BytesToText(c.bytes.data(), c.bytes.size(), true), c.characters);
    EXPECT_EQ(projector::BytesToText(c.bytes.data(), c.bytes.size(), false), c.hex);
  }
}

TEST_F(PagesTest, UpdatePageShowsTheVersionOnlyWhileConnected) {
  platform::CurrentLanguage().SetCurrentFile(platform::LanguageFile(ORVANE_MODULE_DIR, "Korean"));
  // The last two bytes are joined without a dot: 20 and 24 read as 2024.
  const std::uint8_t version[] = {2, 1, 20, 24};
  std::memcpy(info() + p::kInfoFirmwareVersion, version, 4);
  CTabPageUPDATE page(document_);
  page.ShowFirmwareVersion();
  EXPECT_EQ(page.GetText(IDC_FIRMWARE_STATIC_INFO2), QStringLiteral("ORVANE CONTROLLER  V2.1.2024"));
  page.ApplyLanguage();  // sets the key's text, a format, then the line again
  EXPECT_EQ(page.GetText(IDC_FIRMWARE_STATIC_INFO2), QStringLiteral("ORVANE CONTROLLER  V2.1.2024"));
  // Dropping the flag is followed by another ShowFirmwareVersion, which empties the line although
  // the version bytes are still in the info block.
  proxy_.SetConnected(0);
  page.ShowFirmwareVersion();
  EXPECT_TRUE(page.GetText(IDC_FIRMWARE_STATIC_INFO2).isEmpty());
  // The current language is shared by the whole process, so it is reset for the tests that follow.
  // The checks above are EXPECTs, which do not return early and skip this line.
  platform::CurrentLanguage().SetCurrentFile({});
}

}  // namespace
