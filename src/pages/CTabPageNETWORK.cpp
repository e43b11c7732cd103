/*
 * Shows a controller's address settings and its web monitoring settings, and stores each half as a
 * whole block when its own apply button is pressed. Clicks on the mode controls change only what
 * the page shows; the image is written by ApplyNetwork, ApplyWeb and CompleteMacAddress.
 * Configured values come from the document's image, while addresses in use under automatic modes
 * come from its Info data. ApplyNetwork depends on its order: read the controls, ask the user,
 * compare with the old image, store, send, and only then report or ask for a new connection.
 */
#include "pages/CTabPageNETWORK.h"

#include <QCheckBox>
#include <algorithm>
#include <cstdlib>
#include <ctime>


#include "config/network_rules.h"
#include "pages/image_fields.h"
#include "pages/not_set_fields.h"
#include "pages/page_language.h"
#include "pages/page_style.h"
#include "pages/page_writes.h"
#include "pages/setting_text.h"
#include "platform/language_texts.h"
#include "platform/text_field.h"
#include "platform/utf8.h"
#include "document/CMainDoc.h"
#include "protocol/settings_image.h"
#include "res/dialog_ids.h"
#include "res/ids_network_page.h"
#include "ui/bitmaps.h"
#include "ui/edit.h"
#include "ui/ip_address_edit.h"
#include "ui/message_box.h"
#include "ui/up_down.h"

namespace {

constexpr int kMacGeneratedFirst = protocol::kMacAddress + 4;  // the last two bytes
constexpr int kMacGeneratedSecond = protocol::kMacAddress + 5;
constexpr int kPortLowest = 1;
constexpr int kPortHighest = 65535;
constexpr int kPlainHttpPort = 80;
// The most characters of an edit that are read.
constexpr qsizetype kPortTextChars = 15;
constexpr qsizetype kMacTextChars = 15;
constexpr qsizetype kHostTextChars = 255;

// A missing control reads as a value-initialised address, so callers need no null check of their
// own.
pages::Ipv4Bytes AddressOf(const ui::IpAddressEdit* control) {
  return control == nullptr ? pages::Ipv4Bytes{} : control->GetAddressBytes();
}

// Copies the bytes in the order Dotted prints them; the field must have room for the whole
// address.
void StoreAddress(std::uint8_t* field, const pages::Ipv4Bytes& address) {
  std::copy(address.begin(), address.end(), field);
}

QString Dotted(const pages::Ipv4Bytes& a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

// Each apply button writes its whole block.
constexpr std::size_t kEthernetBlockSize = 29;    // 0x30-0x4C
// Both ends count: 0x2BE - 0x200 + 1 is 191, and 0x4C - 0x30 + 1 is 29 for the block above.
constexpr std::size_t kMonitoringBlockSize = 191;  // 0x200-0x2BE
// Ties the sizes to the protocol's block table: if a block changes there, the build stops here
// instead of an apply button sending the wrong length.
static_assert(protocol::kImageBlocks[3].size == kEthernetBlockSize);
static_assert(protocol::kImageBlocks[5].size == kMonitoringBlockSize);

// Each control with the setting it shows.
const std::vector<pages::SettingControl> kSettingControls = {
    {IDC_SYSETH_EDIT_MAC1, "network.mac"},         {IDC_SYSETH_EDIT_MAC1 + 1, "network.mac"},
    {IDC_SYSETH_EDIT_MAC1 + 2, "network.mac"},     {IDC_SYSETH_EDIT_MAC1 + 3, "network.mac"},
    {IDC_SYSETH_EDIT_MAC1 + 4, "network.mac"},     {IDC_SYSETH_EDIT_MAC1 + 5, "network.mac"},
    {IDC_SYSETH_EDIT_CTRLPORT, "network.management_port"},
    {IDC_IPCONF_RADIO_DHCP0, "network.dhcp"},      {IDC_IPCONF_RADIO_DHCP1, "network.dhcp"},
    {IDC_IPCONF_RADIO_AUTODNS0, "network.auto_dns"}, {IDC_IPCONF_RADIO_AUTODNS1, "network.auto_dns"},
    {IDC_IPCONF_IPADDR, "network.ip"},             {IDC_IPCONF_SUBNET, "network.subnet_mask"},
    {IDC_IPCONF_GATEWAY, "network.gateway"},       {IDC_IPCONF_DNS1, "network.dns1"},
    {IDC_IPCONF_DNS2, "network.dns2"},             {IDC_WEBMAN_CHECK_ENABLE, "web.enabled"},
    {IDC_WEBMAN_EDIT_HOST, "web.host"},            {IDC_WEBMAN_EDIT_URL, "web.path"},
    {IDC_WEBMAN_EDIT_INDEX, "web.index"},
};

}  // namespace

CTabPageNETWORK::CTabPageNETWORK(CMainDoc& document, QWidget* parent)
    : ui::TemplateDialog(*ui::FindDialogTemplate(IDD_NETWORK_PAGE), parent),
      document_(document),
      green_(ui::LoadBitmapResource(IDB_STATUS_GREEN)),
      grey_(ui::LoadBitmapResource(IDB_STATUS_GREY)),
      warning_(ui::LoadBitmapResource(IDB_STATUS_WARNING)) {
  pages::StyleHeader(*this, IDC_PAGENETWORK_HEADER);
  pages::SetTextColors(*this, {IDC_SYSETH_STATIC_CTRL, IDC_IPCONF_STATIC_NETWORK, IDC_WEBMAN_STATIC_SETTING},
                       pages::kGroupTitleColor);
  if (ui::UpDown* spin = UpDownControl(IDC_SYSETH_SPIN_CTRLPORT)) {
    // ShowEthernetHalf takes its limits back from the up-down, so this range also decides how a
    // stored port is shown.
    spin->SetRange(kPortLowest, kPortHighest);
    spin->SetPos(kPortLowest);
  }
  for (int id : {IDC_WEBMAN_PICTURE_STATUS, IDC_WEBMAN_PICTURE_URL}) {
    // Both pictures start grey and hidden. SetStatusPicture later swaps the bitmap of the status
    // picture but does not make it visible.
    SetBitmap(id, grey_);
    Show(id, false);
  }
  // A MAC field holds one byte: two hexadecimal digits, nothing else.
  for (int i = 0; i < protocol::kMacAddressSize; ++i) {
    if (ui::Edit* edit = EditControl(IDC_SYSETH_EDIT_MAC1 + i)) {
      edit->SetHexOnly(true);
      edit->SetLimitText(2);
    }
  }
}

void CTabPageNETWORK::ApplyLanguage() { pages::ApplyTemplateTexts(*this); }

void CTabPageNETWORK::UpdateFromImage(Section what) {
  ready_ = 0;
  // The address is completed before it is shown, so the fields hold the bytes that were written.
  // Cancelling the Ethernet half passes through here as well.
  if (what == Section::kBothHalves || what == Section::kEthernetHalf) {
    CompleteMacAddress();
    ShowEthernetHalf();
  }
  if (what == Section::kBothHalves || what == Section::kWebHalf) ShowWebHalf();
  if (what == Section::kStatusPicture) SetStatusPicture();
  // A refresh of the status picture leaves the edits and their marks alone, so it does not disturb
  // text the user is typing.
  if (what != Section::kStatusPicture) pages::ShowNotSet(*this, document_, kSettingControls);
  ready_ = 1;
}

// Gives a controller whose address ends in two zero bytes a random ending, in the image and on the
// controller. The first four bytes stay as they are. Once completed, the address passes the test
// below and is left alone on later updates.
void CTabPageNETWORK::CompleteMacAddress() {
  // A file keeps the address it holds; only a controller's is completed.
  if (document_.IsFile()) return;
  std::uint8_t* image = document_.Image();
  // One non-zero byte is enough to count as set: an address ending in 00 5A is kept.
  if (image[kMacGeneratedFirst] != 0 || image[kMacGeneratedSecond] != 0) return;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // 0..254: FF is never generated. Two zeros again would leave the address looking
  // unset, so such a draw is repeated.
  do {
    image[kMacGeneratedFirst] = static_cast<std::uint8_t>(std::rand() % 255);
    image[kMacGeneratedSecond] = static_cast<std::uint8_t>(std::rand() % 255);
  } while (image[kMacGeneratedFirst] == 0 && image[kMacGeneratedSecond] == 0);
  // Sent as soon as the page is shown, without the apply button, and limited to the address bytes
  // instead of the whole Ethernet block.
  pages::WriteImageRun(document_, protocol::kMacAddress, protocol::kBlockEthernet, protocol::kMacAddressSize);
}

void CTabPageNETWORK::ShowMacAddress() {
  const std::uint8_t* image = document_.Image();
  for (int i = 0; i < protocol::kMacAddressSize; ++i) {
    // Always two digits: a byte of 10 shows as "0A".
    SetText(IDC_SYSETH_EDIT_MAC1 + i, QStringLiteral("%1").arg(image[protocol::kMacAddress + i], 2, 16, QChar(u'0')).toUpper());
  }
}

void CTabPageNETWORK::ShowEthernetHalf() {
  const std::uint8_t* image = document_.Image();
  ShowMacAddress();
  if (ui::UpDown* spin = UpDownControl(IDC_SYSETH_SPIN_CTRLPORT)) {
    // A stored port of 0 lies below the up-down's range and shows as 1; the image itself is not
    // changed by this.
    spin->SetPos(std::clamp(pages::ImageU16(image + protocol::kManagementPort), spin->GetLower(), spin->GetUpper()));
  }
  const std::uint8_t flags = image[protocol::kNetworkFlags];
  SetCheck(IDC_IPCONF_RADIO_DHCP1, (flags & protocol::kNetDhcp) != 0);
  SetCheck(IDC_IPCONF_RADIO_DHCP0, (flags & protocol::kNetDhcp) == 0);
  SetCheck(IDC_IPCONF_RADIO_AUTODNS1, (flags & protocol::kNetAutoDns) != 0);
  SetCheck(IDC_IPCONF_RADIO_AUTODNS0, (flags & protocol::kNetAutoDns) == 0);
  // Addresses first: a fixed address forces the DNS radios to manual, and the DNS controls must be
  // set from the final radios. The second call is still needed, because with automatic addressing
  // the first one does not touch the DNS fields.
  UpdateAddressControls();
  UpdateDnsControls();
}

void CTabPageNETWORK::ShowWebHalf() {
  const std::uint8_t* image = document_.Image();
  // Only the exact value 1 counts as enabled; other non-zero values leave the box unchecked.
  SetCheck(IDC_WEBMAN_CHECK_ENABLE, image[protocol::kWebMonitoring] == 1);
  const QString host = pages::ImageText(image + protocol::kMonitorHost, protocol::kMonitorHostSize);
  const int port = pages::ImageU16(image + protocol::kMonitorPort);
  // Ports 0 and 80 are left off, so 80 shows just the host while 8080 shows "host:8080". ApplyWeb
  // splits the combined text again.
  SetText(IDC_WEBMAN_EDIT_HOST,
          port == 0 || port == kPlainHttpPort ? host : QStringLiteral("%1:%2").arg(host).arg(port));
  SetText(IDC_WEBMAN_EDIT_URL, pages::ImageText(image + protocol::kMonitorPath, protocol::kMonitorPathSize));
  SetText(IDC_WEBMAN_EDIT_INDEX, pages::ImageText(image + protocol::kUniqueIndex, protocol::kUniqueIndexSize));
  UpdateWebControls();
}

// Makes the three address fields follow the address mode. In automatic mode they are disabled and
// show the addresses in use. In fixed mode they are reloaded from the image on each call, which
// replaces anything typed there but not yet applied.
void CTabPageNETWORK::UpdateAddressControls() {
  const bool automatic = GetCheck(IDC_IPCONF_RADIO_DHCP1);
  for (int id : {IDC_IPCONF_IPADDR, IDC_IPCONF_SUBNET, IDC_IPCONF_GATEWAY}) Enable(id, !automatic);
  // Automatic DNS can be chosen only together with automatic addressing; the fixed branch below
  // also switches it off.
  Enable(IDC_IPCONF_RADIO_AUTODNS1, automatic);
  if (!automatic) {
    const std::uint8_t* image = document_.Image();
    pages::ShowIpv4(IpAddress(IDC_IPCONF_IPADDR), image + protocol::kIpAddress);
    pages::ShowIpv4(IpAddress(IDC_IPCONF_SUBNET), image + protocol::kSubnetMask);
    pages::ShowIpv4(IpAddress(IDC_IPCONF_GATEWAY), image + protocol::kGateway);
    // Fixed addresses come with fixed DNS servers.
    SetCheck(IDC_IPCONF_RADIO_AUTODNS1, false);
    SetCheck(IDC_IPCONF_RADIO_AUTODNS0, true);
    // The radios were just switched by the program, so the DNS fields are brought in line here
    // directly.
    UpdateDnsControls();
  } else {
    ShowAddressesInUse();
  }
}

void CTabPageNETWORK::UpdateDnsControls() {
  const bool automatic = GetCheck(IDC_IPCONF_RADIO_AUTODNS1);
  Enable(IDC_IPCONF_DNS1, !automatic);
  Enable(IDC_IPCONF_DNS2, !automatic);
  // Automatic mode shows the servers in use and manual mode the configured ones. As with the
  // addresses, changing the mode discards DNS servers that were typed but not applied.
  const std::uint8_t* primary = automatic ? document_.Info() + protocol::kInfoPrimaryDns
                                          : document_.Image() + protocol::kPrimaryDns;
  const std::uint8_t* secondary = automatic ? document_.Info() + protocol::kInfoSecondaryDns
                                            : document_.Image() + protocol::kSecondaryDns;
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
  const bool set = (document_.Info()[protocol::kInfoStatus] & protocol::kStatusPictureBit) != 0;
  // The sense is easy to misread: a set bit selects the grey picture and a clear bit the green
  // one.
  SetBitmap(IDC_WEBMAN_PICTURE_STATUS, set ? grey_ : green_);
}

void CTabPageNETWORK::ShowAddressesInUse() {
  const std::uint8_t* info = document_.Info();
  pages::ShowIpv4(IpAddress(IDC_IPCONF_IPADDR), info + protocol::kInfoIpAddress);
  pages::ShowIpv4(IpAddress(IDC_IPCONF_SUBNET), info + protocol::kInfoSubnetMask);
  pages::ShowIpv4(IpAddress(IDC_IPCONF_GATEWAY), info + protocol::kInfoGateway);
}

void CTabPageNETWORK::ShowDnsServersInUse() {
  const std::uint8_t* info = document_.Info();
  pages::ShowIpv4(IpAddress(IDC_IPCONF_DNS1), info + protocol::kInfoPrimaryDns);
  pages::ShowIpv4(IpAddress(IDC_IPCONF_DNS2), info + protocol::kInfoSecondaryDns);
}

void CTabPageNETWORK::OnCommand(int id, ui::Notification code) {
  // The port is corrected when the field loses focus and not at each key, so an unfinished number
  // is left alone while it is typed.
  if (code == ui::EN_KILLFOCUS && id == IDC_SYSETH_EDIT_CTRLPORT) {
    ClampManagementPort();
    return;
  }
  if (code != ui::BN_CLICKED) return;
  switch (id) {
    case IDC_IPCONF_RADIO_DHCP0:
    case IDC_IPCONF_RADIO_DHCP1:
      UpdateAddressControls();
      break;
    case IDC_IPCONF_RADIO_AUTODNS0:
    case IDC_IPCONF_RADIO_AUTODNS1:
      UpdateDnsControls();
      break;
    case IDC_WEBMAN_CHECK_ENABLE:
      UpdateWebControls();
      break;
    case IDC_IPCONF_BUTTON_OK:
      ApplyNetwork();
      break;
    case IDC_IPCONF_BUTTON_CANCEL:
      // Cancel rereads its own half from the image, so unapplied changes in the other half stay in
      // their controls.
      UpdateFromImage(Section::kEthernetHalf);
      break;
    case IDC_WEBMAN_BUTTON_OK:
      ApplyWeb();
      break;
    case IDC_WEBMAN_BUTTON_CANCEL:
      UpdateFromImage(Section::kWebHalf);
      break;
    default:
      break;
  }
}

void CTabPageNETWORK::ClampManagementPort() {
  ui::UpDown* spin = UpDownControl(IDC_SYSETH_SPIN_CTRLPORT);
  if (spin == nullptr) return;
  const int typed = pages::LeadingInteger(GetText(IDC_SYSETH_EDIT_CTRLPORT).left(kPortTextChars).toStdString());
  // A parsed 70000 becomes 65535 and a parsed 0 becomes 1.
  spin->SetPos(std::clamp(typed, kPortLowest, kPortHighest));
}

// Settings that would cut the controller off its network are stored only after a Yes;
// the question names every problem found.
bool CTabPageNETWORK::ConfirmReachable(const std::uint8_t* mac, bool fixed_address) {
  // Judges the values still in the controls, with the address bytes passed in by the caller.
  // ApplyNetwork has stored nothing at this point, so a No leaves the image as it was.
  config::NetworkSettings settings;
  std::copy(mac, mac + protocol::kMacAddressSize, settings.mac.begin());
  settings.fixed_address = fixed_address;
  settings.ip = AddressOf(IpAddress(IDC_IPCONF_IPADDR));
  settings.mask = AddressOf(IpAddress(IDC_IPCONF_SUBNET));
  settings.gateway = AddressOf(IpAddress(IDC_IPCONF_GATEWAY));
  const std::vector<config::NetworkProblem> problems = config::CutOffProblems(settings);
  if (problems.empty()) return true;
  std::string list;
  // Builds one line of text per problem; the whole list then goes into the question as a single
  // argument.
  for (config::NetworkProblem problem : problems)
    list += platform::CurrentLanguage().GetText(config::ProblemKey(problem)) + "\n";
  const QString text =
      QString::fromStdString(platform::CurrentLanguage().GetFormattedText("IDS_NETMSG_UNREACHABLE_IP", {list}));
  return ui::MessageBoxWithCaptionLine(this, text, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

// Stores the Ethernet half and sends it as one block. Everything that compares new with old is
// worked out before the first write to the image, since the image holds the only copy of the old
// settings used here.
void CTabPageNETWORK::ApplyNetwork() {
  const bool fixed_ip = !GetCheck(IDC_IPCONF_RADIO_DHCP1);
  // Parsed into a local array, so the image keeps the old address for the comparison below and
  // stays untouched if the user declines.
  std::uint8_t mac[protocol::kMacAddressSize];
  for (int i = 0; i < protocol::kMacAddressSize; ++i)
    mac[i] = pages::MacByteFromText(GetText(IDC_SYSETH_EDIT_MAC1 + i).left(kMacTextChars).toStdString());
  if (!ConfirmReachable(mac, fixed_ip)) return;

  std::uint8_t* image = document_.Image();
  // A reference into the image, not a copy: the tests that need the old modes must all come before
  // the assignment to flags below.
  std::uint8_t& flags = image[protocol::kNetworkFlags];
  const bool auto_ip = GetCheck(IDC_IPCONF_RADIO_DHCP1);
  const bool auto_dns = GetCheck(IDC_IPCONF_RADIO_AUTODNS1);
  const bool mac_changed = !std::equal(mac, mac + protocol::kMacAddressSize, image + protocol::kMacAddress);
  const bool ip_mode_changed = auto_ip != ((flags & protocol::kNetDhcp) != 0);
  const bool dns_mode_changed = auto_dns != ((flags & protocol::kNetAutoDns) != 0);
  // Where the controller answers until these settings take effect.
  const std::uint8_t* answering =
      (flags & protocol::kNetDhcp) != 0 ? document_.Info() + protocol::kInfoIpAddress : image + protocol::kIpAddress;
  // Copied out rather than kept as a pointer, because the fixed address it may point to is
  // overwritten further down.
  const pages::Ipv4Bytes old_address = {answering[0], answering[1], answering[2], answering[3]};

  std::copy(mac, mac + protocol::kMacAddressSize, image + protocol::kMacAddress);
  // Replaces the two mode bits and keeps the other bits of the byte as they were.
  flags = (flags & ~(protocol::kNetDhcp | protocol::kNetAutoDns)) | (auto_ip ? protocol::kNetDhcp : 0) |
          (auto_dns ? protocol::kNetAutoDns : 0);
  // A port a profile leaves unset stays so while its field is empty.
  const bool port_unset = document_.IsPartial() && GetText(IDC_SYSETH_EDIT_CTRLPORT).isEmpty();
  // A null up-down stands for two cases, a port to be left unset and a missing control; in both
  // the stored port stays as it is.
  ui::UpDown* spin = port_unset ? nullptr : UpDownControl(IDC_SYSETH_SPIN_CTRLPORT);
  if (spin != nullptr) {
    const int port = spin->GetPos() & 0xFFFF;
    // Low byte first: port 5000 is 0x1388 and is stored as 0x88, 0x13.
    image[protocol::kManagementPort] = static_cast<std::uint8_t>(port & 0xFF);
    image[protocol::kManagementPort + 1] = static_cast<std::uint8_t>(port >> 8);
  }
  const pages::Ipv4Bytes new_address = AddressOf(IpAddress(IDC_IPCONF_IPADDR));
  // With automatic addressing the fixed addresses in the image are left alone, so they show up
  // again when the user goes back to fixed mode. The DNS servers below are treated the same way.
  if (!auto_ip) {
    StoreAddress(image + protocol::kIpAddress, new_address);
    StoreAddress(image + protocol::kSubnetMask, AddressOf(IpAddress(IDC_IPCONF_SUBNET)));
    StoreAddress(image + protocol::kGateway, AddressOf(IpAddress(IDC_IPCONF_GATEWAY)));
  }
  if (!auto_dns) {
    StoreAddress(image + protocol::kPrimaryDns, AddressOf(IpAddress(IDC_IPCONF_DNS1)));
    StoreAddress(image + protocol::kSecondaryDns, AddressOf(IpAddress(IDC_IPCONF_DNS2)));
  }
  // Not awaited: a controller taking a new address may answer from it, or not at all.
  const int sent = pages::WriteImageRun(document_, protocol::kBlockEthernet, protocol::kBlockEthernet,
                                        kEthernetBlockSize, 0);
  ShowMacAddress();  // two digits each, as stored

  // Automatic addresses are not part of the image, so the fields are filled from Info instead of
  // from what was just stored.
  if ((mac_changed || ip_mode_changed) && auto_ip) ShowAddressesInUse();
  if ((mac_changed || dns_mode_changed) && auto_dns) ShowDnsServersInUse();

  // A file takes the block as an edit; only a controller is sent anything.
  if (sent == 0 || document_.IsFile()) return;
  // The new address is compared with the one the controller was answering from, not with the old
  // fixed one. Going from automatic to fixed while keeping the address in use therefore raises no
  // question about reconnecting.
  TellEthernetSent(auto_ip && ip_mode_changed, !auto_ip && new_address != old_address, Dotted(new_address));
}

void CTabPageNETWORK::TellEthernetSent(bool now_automatic, bool new_fixed_address, const QString& address) {
  const platform::LanguageTexts& texts = platform::CurrentLanguage();
  // Comes before the connection test, so the notice appears for serial links too; the dialogs
  // below are for network links only.
  emit StatusNotice(QString::fromStdString(texts.GetText("IDS_MSG_ETHERNET_SENT")));
  // Over a serial line the address does not matter; over the network the link keeps
  // talking to the old one.
  if (!document_.IsOverNetwork()) return;
  // The address the controller will get is not known here, so this case gives a message and offers
  // no reconnection.
  if (now_automatic) {
    const std::string text =
        texts.GetFormattedText("IDS_NETMSG_ETHERNET_AUTOMATIC", {texts.GetText("IDS_FINDER_ENTRY")});
    ui::MessageBoxWithCaptionLine(this, QString::fromStdString(text), ui::MB_OK | ui::MB_ICONINFORMATION);
    return;
  }
  if (!new_fixed_address) return;
  const std::string question = texts.GetFormattedText("IDS_NETMSG_ETHERNET_NEWADDRESS", {address.toStdString()});
  if (ui::MessageBoxWithCaptionLine(this, QString::fromStdString(question), ui::MB_YESNO | ui::MB_ICONQUESTION) !=
      ui::IDYES) {
    // After a No the address is still put in the status notice, so the user can connect to it
    // later.
    emit StatusNotice(QString::fromStdString(texts.GetFormattedText("IDS_MSG_NEWADDRESS", {address.toStdString()})));
    return;
  }
  // Last: the form replaces the link, and the image with it.
  emit ConnectAtAddressRequested(address);
}

// Checks one text against its field and tells the user why it is refused. Control characters are
// looked for first, so a text that is both too long and has one gets a single message.
bool CTabPageNETWORK::FitsField(const QByteArray& utf8, int label, int field_size) {
  if (platform::HasControlCharacter(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))) {
    RefuseField("IDS_NETMSG_FIELD_CONTROL_CHAR", label, 0);
    return false;
  }
  // Counts UTF-8 bytes, not characters, and keeps one byte of the field free: a field of 32 bytes
  // takes 31, and a letter such as "é" uses two of them. The message names the same limit,
  // field_size - 1.
  if (utf8.size() < field_size) return true;
  RefuseField("IDS_NETMSG_FIELD_TOO_LONG", label, field_size - 1);
  return false;
}

void CTabPageNETWORK::RefuseField(const char* key, int label, int limit) {
  // The label names the field, without its colon.
  QString name = GetText(label).trimmed();
  while (name.endsWith(u':')) name.chop(1);
  // Trimmed a second time because removing the colon can expose a space: "Host :" first becomes
  // "Host ".
  const std::string text =
      platform::CurrentLanguage().GetFormattedText(key, {name.trimmed().toStdString(), std::int64_t{limit}});
  ui::MessageBoxWithCaptionLine(this, QString::fromStdString(text), ui::MB_OK | ui::MB_ICONWARNING);
}

// Stores the monitoring half in three stages: convert and split the texts, check all of them, then
// write the image and send the block. The checks stop at the first refusal, so the user sees one
// message at a time.
void CTabPageNETWORK::ApplyWeb() {
  // Utf8FromUtf16, not toUtf8: a lone surrogate must reach FitsField to be refused, not as '?'.
  const auto utf8 = [this](int id, qsizetype most = -1) {
    // QString::left returns the whole string for a negative count, so the default of -1 means no
    // cut. Path and index rely on this: their full length reaches FitsField and is refused there
    // rather than silently shortened.
    return platform::Utf8FromUtf16(GetText(id).left(most).toStdU16String());
  };
  const pages::HostAndPort server = pages::SplitHostAndPort(utf8(IDC_WEBMAN_EDIT_HOST, kHostTextChars));
  const QByteArray host = QByteArray::fromStdString(server.host);
  const QByteArray path = QByteArray::fromStdString(utf8(IDC_WEBMAN_EDIT_URL));
  const QByteArray index = QByteArray::fromStdString(utf8(IDC_WEBMAN_EDIT_INDEX));
  // Checked before anything is stored: a refused text leaves the image as it was.
  if (!server.port_in_range) {
    RefuseField("IDS_NETMSG_PORT_RANGE", IDC_WEBMAN_STATIC_HOST, 0xFFFF);
    return;
  }
  // The host is measured without its port, since the two are stored in separate fields.
  if (!FitsField(host, IDC_WEBMAN_STATIC_HOST, protocol::kMonitorHostSize) ||
      !FitsField(path, IDC_WEBMAN_STATIC_URL, protocol::kMonitorPathSize) ||
      !FitsField(index, IDC_WEBMAN_STATIC_INDEX, protocol::kUniqueIndexSize)) {
    return;
  }
  std::uint8_t* image = document_.Image();
  // A profile that leaves monitoring or its port unset keeps them so while the user does
  // not choose: a half-checked box, and no port after the host where none is stored.
  const auto* enable = ControlAs<QCheckBox>(IDC_WEBMAN_CHECK_ENABLE);
  if (enable == nullptr || enable->checkState() != Qt::PartiallyChecked)
    image[protocol::kWebMonitoring] = GetCheck(IDC_WEBMAN_CHECK_ENABLE) ? 1 : 0;
  const bool port_given = GetText(IDC_WEBMAN_EDIT_HOST).contains(u':');
  // The stored port is skipped only when all three hold: the document is partial, no colon was
  // typed, and the image has port 0. A partial document that already has a port gets it replaced
  // like a complete one.
  if (!document_.IsPartial() || port_given || pages::ImageU16(image + protocol::kMonitorPort) != 0) {
    image[protocol::kMonitorPort] = static_cast<std::uint8_t>(server.port & 0xFF);
    image[protocol::kMonitorPort + 1] = static_cast<std::uint8_t>(server.port >> 8);
  }
  // The three lengths were checked above, so each text leaves at least one byte of its field
  // unused.
  platform::StoreTextField(image + protocol::kMonitorHost, protocol::kMonitorHostSize, host.toStdString());
  platform::StoreTextField(image + protocol::kMonitorPath, protocol::kMonitorPathSize, path.toStdString());
  platform::StoreTextField(image + protocol::kUniqueIndex, protocol::kUniqueIndexSize, index.toStdString());
  // Sends the whole block in one run. Unlike ApplyNetwork it passes no wait of 0, so the default
  // of WriteImageRun applies.
  pages::WriteImageRun(document_, protocol::kBlockMonitoring, protocol::kBlockMonitoring, kMonitoringBlockSize);
}
