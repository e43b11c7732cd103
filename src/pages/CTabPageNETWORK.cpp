#include "pages/CTabPageNETWORK.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "pages/image_fields.h"
#include "pages/page_language.h"
#include "pages/page_style.h"
#include "proxy/COrvaneProc.h"
#include "protocol/frame.h"
#include "protocol/settings_image.h"
#include "res/dialog_ids.h"
#include "res/ids_network_page.h"
#include "ui/bitmaps.h"
#include "ui/ip_address_edit.h"
#include "ui/up_down.h"

namespace {

constexpr int kMacGeneratedFirst = protocol::kMacAddress + 4;  // the last two bytes
constexpr int kMacGeneratedSecond = protocol::kMacAddress + 5;
constexpr int kPortLowest = 1;
constexpr int kPortHighest = 65535;
constexpr int kPlainHttpPort = 80;

}  // namespace

CTabPageNETWORK::CTabPageNETWORK(QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_NETWORK_PAGE), parent),
      green_(ui::LoadBitmapResource(IDB_STATUS_GREEN)),
      grey_(ui::LoadBitmapResource(IDB_STATUS_GREY)),
      warning_(ui::LoadBitmapResource(IDB_STATUS_WARNING)) {
  pages::StyleHeader(*this, IDC_PAGENETWORK_HEADER);
  pages::SetTextColors(*this, {IDC_SYSETH_STATIC_CTRL, IDC_IPCONF_STATIC_NETWORK, IDC_WEBMAN_STATIC_SETTING},
                       pages::kGroupTitleColor);
  if (ui::UpDown* spin = UpDownControl(IDC_SYSETH_SPIN_CTRLPORT)) {
    spin->SetRange(kPortLowest, kPortHighest);
    spin->SetPos(kPortLowest);
  }
  for (int id : {IDC_WEBMAN_PICTURE_STATUS, IDC_WEBMAN_PICTURE_URL}) {
    SetBitmap(id, grey_);
    Show(id, false);
  }
}

void CTabPageNETWORK::ApplyLanguage() { pages::ApplyTemplateTexts(*this); }

void CTabPageNETWORK::FillOnConnection() {
  ready_ = 0;
  CompleteMacAddress();
  ShowEthernetHalf();
  ShowWebHalf();
  ready_ = 1;
}

void CTabPageNETWORK::CompleteMacAddress() {
  COrvaneProc& proxy = TheOrvaneProc();
  std::uint8_t* image = proxy.Image();
  if (image[kMacGeneratedFirst] != 0 || image[kMacGeneratedSecond] != 0) return;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // 0..254: FF is never generated. Two zeros again would leave the address looking
  // unset, so such a draw is repeated.
  do {
    image[kMacGeneratedFirst] = static_cast<std::uint8_t>(std::rand() % 255);
    image[kMacGeneratedSecond] = static_cast<std::uint8_t>(std::rand() % 255);
  } while (image[kMacGeneratedFirst] == 0 && image[kMacGeneratedSecond] == 0);
  protocol::SendImageRange(&proxy, proxy.Memory(), protocol::kMacAddress, protocol::kBlockEthernet,
                           protocol::kMacAddressSize);
}

void CTabPageNETWORK::ShowEthernetHalf() {
  const std::uint8_t* image = TheOrvaneProc().Image();
  for (int i = 0; i < protocol::kMacAddressSize; ++i) {
    SetText(IDC_SYSETH_EDIT_MAC1 + i, QStringLiteral("%1").arg(image[protocol::kMacAddress + i], 2, 16, QChar(u'0')).toUpper());
  }
  if (ui::UpDown* spin = UpDownControl(IDC_SYSETH_SPIN_CTRLPORT)) {
    spin->SetPos(std::clamp(pages::ImageU16(image + protocol::kManagementPort), spin->GetLower(), spin->GetUpper()));
  }
  const std::uint8_t flags = image[protocol::kNetworkFlags];
  SetCheck(IDC_IPCONF_RADIO_DHCP1, (flags & protocol::kNetDhcp) != 0);
  SetCheck(IDC_IPCONF_RADIO_DHCP0, (flags & protocol::kNetDhcp) == 0);
  SetCheck(IDC_IPCONF_RADIO_AUTODNS1, (flags & protocol::kNetAutoDns) != 0);
  SetCheck(IDC_IPCONF_RADIO_AUTODNS0, (flags & protocol::kNetAutoDns) == 0);
  UpdateAddressControls();
  UpdateDnsControls();
}

void CTabPageNETWORK::ShowWebHalf() {
  const std::uint8_t* image = TheOrvaneProc().Image();
  SetCheck(IDC_WEBMAN_CHECK_ENABLE, image[protocol::kWebMonitoring] == 1);
  const QString host = pages::ImageText(image + protocol::kMonitorHost, protocol::kMonitorHostSize);
  const int port = pages::ImageU16(image + protocol::kMonitorPort);
  SetText(IDC_WEBMAN_EDIT_HOST,
          port == 0 || port == kPlainHttpPort ? host : QStringLiteral("%1:%2").arg(host).arg(port));
  SetText(IDC_WEBMAN_EDIT_URL, pages::ImageText(image + protocol::kMonitorPath, protocol::kMonitorPathSize));
  SetText(IDC_WEBMAN_EDIT_INDEX, pages::ImageText(image + protocol::kUniqueIndex, protocol::kUniqueIndexSize));
  UpdateWebControls();
}

void CTabPageNETWORK::UpdateAddressControls() {
  const bool automatic = GetCheck(IDC_IPCONF_RADIO_DHCP1);
  for (int id : {IDC_IPCONF_IPADDR, IDC_IPCONF_SUBNET, IDC_IPCONF_GATEWAY}) Enable(id, !automatic);
  Enable(IDC_IPCONF_RADIO_AUTODNS1, automatic);
  COrvaneProc& proxy = TheOrvaneProc();
  if (!automatic) {
    const std::uint8_t* image = proxy.Image();
    pages::ShowIpv4(IpAddress(IDC_IPCONF_IPADDR), image + protocol::kIpAddress);
    pages::ShowIpv4(IpAddress(IDC_IPCONF_SUBNET), image + protocol::kSubnetMask);
    pages::ShowIpv4(IpAddress(IDC_IPCONF_GATEWAY), image + protocol::kGateway);
    // Fixed addresses come with fixed DNS servers.
    SetCheck(IDC_IPCONF_RADIO_AUTODNS1, false);
    SetCheck(IDC_IPCONF_RADIO_AUTODNS0, true);
    UpdateDnsControls();
  } else {
    const std::uint8_t* info = proxy.Info();
    pages::ShowIpv4(IpAddress(IDC_IPCONF_IPADDR), info + protocol::kInfoIpAddress);
    pages::ShowIpv4(IpAddress(IDC_IPCONF_SUBNET), info + protocol::kInfoSubnetMask);
    pages::ShowIpv4(IpAddress(IDC_IPCONF_GATEWAY), info + protocol::kInfoGateway);
  }
}

void CTabPageNETWORK::UpdateDnsControls() {
  const bool automatic = GetCheck(IDC_IPCONF_RADIO_AUTODNS1);
  Enable(IDC_IPCONF_DNS1, !automatic);
  Enable(IDC_IPCONF_DNS2, !automatic);
  COrvaneProc& proxy = TheOrvaneProc();
  const std::uint8_t* primary = automatic ? proxy.Info() + protocol::kInfoPrimaryDns
                                          : proxy.Image() + protocol::kPrimaryDns;
  const std::uint8_t* secondary = automatic ? proxy.Info() + protocol::kInfoSecondaryDns
                                            : proxy.Image() + protocol::kSecondaryDns;
  pages::ShowIpv4(IpAddress(IDC_IPCONF_DNS1), primary);
  pages::ShowIpv4(IpAddress(IDC_IPCONF_DNS2), secondary);
}

void CTabPageNETWORK::UpdateWebControls() {
  const bool on = GetCheck(IDC_WEBMAN_CHECK_ENABLE);
  for (int id : {IDC_WEBMAN_STATIC_SETTING, IDC_WEBMAN_STATIC_HOST, IDC_WEBMAN_STATIC_URL, IDC_WEBMAN_STATIC_INDEX,
                 IDC_WEBMAN_EDIT_HOST, IDC_WEBMAN_EDIT_URL, IDC_WEBMAN_EDIT_INDEX}) {
    Enable(id, on);
  }
}

void CTabPageNETWORK::SetStatusPicture() {
  const bool set = (TheOrvaneProc().Info()[protocol::kInfoStatus] & protocol::kStatusPictureBit) != 0;
  SetBitmap(IDC_WEBMAN_PICTURE_STATUS, set ? grey_ : green_);
}
