// The network page against the simulated controller: both halves applied through the
// widgets, the mode buttons, cancel, refused texts and the questions the page asks.
#include "pages/CTabPageNETWORK.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "network/COrvaneSock.h"
#include "pages/page_fixture.h"
#include "platform/language_texts.h"
#include "protocol/settings_image.h"
#include "res/ids_network_page.h"
#include "ui/message_box.h"

namespace {

using namespace testing_support;
namespace p = protocol;

class NetworkPageTest : public PageTest {
 protected:
  CTabPageNETWORK& Page() {
    CTabPageNETWORK& page = *form_->NetworkPage();
    ShowPage(&page);
    return page;
  }
  QString Dotted(const sim::Bytes& bytes, int at) {
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[at]).arg(bytes[at + 1]).arg(bytes[at + 2]).arg(bytes[at + 3]);
  }
  // Every question or message the page shows, answered with `answer` (after
  // `before_answer`, when set).
  std::vector<ui::MessageBoxRequest> asked_;
  int answer_ = ui::IDYES;
  std::function<void()> before_answer_;
  ui::ScopedMessageBoxHandler boxes_{[this](const ui::MessageBoxRequest& request) {
    asked_.push_back(request);
    if (before_answer_) before_answer_();
    return answer_;
  }};
};

TEST_F(NetworkPageTest, ApplyingTheEthernetHalfWritesTheWholeBlockWithoutWaiting) {
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  memory[p::kNetworkFlags] = 0x80;  // a bit the page does not own
  ConnectSerial(memory);
  CTabPageNETWORK& page = Page();
  EXPECT_TRUE(page.IsReady());

  // Lower-case hexadecimal is shown in upper case; a field takes two hexadecimal digits
  // and nothing else, so "zz" and a third digit never get in.
  TypeInto(page.EditControl(IDC_SYSETH_EDIT_MAC4), QStringLiteral("ab"));
  TypeInto(page.EditControl(IDC_SYSETH_EDIT_MAC5), QStringLiteral("7"));
  const QString sixth = page.GetText(IDC_SYSETH_EDIT_MAC6);
  TypeInto(page.EditControl(IDC_SYSETH_EDIT_MAC6), QStringLiteral("zz"));
  EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC4), QStringLiteral("AB"));
  EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC6), sixth);
  TypeInto(page.EditControl(IDC_SYSETH_EDIT_MAC6), QStringLiteral("z1F2"));
  EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC6), QStringLiteral("1F"));
  TypeInto(page.EditControl(IDC_SYSETH_EDIT_MAC6), QString());
  EXPECT_TRUE(page.EditControl(IDC_SYSETH_EDIT_MAC1)->isReadOnly());

  // The management port is clamped into 1-65535 when its edit loses the focus.
  const struct {
    const char* typed;
    const char* shown;
  } ports[] = {{"70000", "65535"}, {"0", "1"}, {"", "1"}, {"8081", "8081"}};
  QLineEdit* port = page.EditControl(IDC_SYSETH_EDIT_CTRLPORT);
  for (const auto& c : ports) {
    TypeInto(port, QString::fromLatin1(c.typed));
    MoveFocusTo(page.EditControl(IDC_SYSETH_EDIT_MAC4));
    EXPECT_EQ(port->text(), QString::fromLatin1(c.shown)) << c.typed;
  }

  TypeAddress(page.IpAddress(IDC_IPCONF_IPADDR), QStringLiteral("10.0.0.9"));
  TypeAddress(page.IpAddress(IDC_IPCONF_GATEWAY), QStringLiteral("10.0.0.1"));
  TypeAddress(page.IpAddress(IDC_IPCONF_DNS2), QStringLiteral("9.9.9.9"));
  ASSERT_TRUE(writes_.empty());  // nothing goes out while the user edits
  Click(page, IDC_IPCONF_BUTTON_OK);
  // Over a serial line a new address is no reason to ask anything.
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(form_->StatusText(), FileText("Korean", "IDS_MSG_ETHERNET_SENT"));

  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].address, 0x30);
  EXPECT_EQ(writes_[0].data.size(), 29u);
  EXPECT_EQ(writes_[0].wait_ms, 0);
  // The fields show what was stored.
  EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC5), QStringLiteral("07"));
  EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC6), QStringLiteral("00"));
  ASSERT_TRUE(ControllerTook(1));
  sim::Bytes expected = memory;
  const std::uint8_t mac[] = {0x02, 0x4F, 0x52, 0xAB, 0x07, 0x00};
  std::memcpy(expected.data() + p::kMacAddress, mac, sizeof mac);
  const std::uint8_t ip[] = {10, 0, 0, 9}, gateway[] = {10, 0, 0, 1}, dns2[] = {9, 9, 9, 9};
  std::memcpy(expected.data() + p::kIpAddress, ip, 4);
  std::memcpy(expected.data() + p::kGateway, gateway, 4);
  std::memcpy(expected.data() + p::kSecondaryDns, dns2, 4);
  expected[p::kManagementPort] = 8081 & 0xFF;
  expected[p::kManagementPort + 1] = 8081 >> 8;
  EXPECT_EQ(Memory(), expected);
}

TEST_F(NetworkPageTest, ModeButtonsSwitchBetweenStoredAndReportedAddresses) {
  // Fixed IP and DNS, stored addresses other than those the controller reports in use.
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  const std::uint8_t ip[] = {192, 168, 0, 123}, dns2[] = {1, 0, 0, 1};
  std::memcpy(memory.data() + p::kIpAddress, ip, 4);
  std::memcpy(memory.data() + p::kSecondaryDns, dns2, 4);
  ConnectSerial(memory);
  CTabPageNETWORK& page = Page();
  const sim::Bytes info = controller_.Info();
  ASSERT_NE(Dotted(info, p::kInfoIpAddress), Dotted(memory, p::kIpAddress));
  ASSERT_NE(Dotted(info, p::kInfoSecondaryDns), Dotted(memory, p::kSecondaryDns));
  EXPECT_FALSE(page.IsEnabled(IDC_IPCONF_RADIO_AUTODNS1));

  Click(page, IDC_IPCONF_RADIO_DHCP1);
  for (int id : {IDC_IPCONF_IPADDR, IDC_IPCONF_SUBNET, IDC_IPCONF_GATEWAY}) EXPECT_FALSE(page.IsEnabled(id)) << id;
  EXPECT_EQ(page.GetText(IDC_IPCONF_IPADDR), Dotted(info, p::kInfoIpAddress));
  EXPECT_EQ(page.GetText(IDC_IPCONF_SUBNET), Dotted(info, p::kInfoSubnetMask));
  EXPECT_EQ(page.GetText(IDC_IPCONF_GATEWAY), Dotted(info, p::kInfoGateway));
  EXPECT_TRUE(page.IsEnabled(IDC_IPCONF_RADIO_AUTODNS1));
  Click(page, IDC_IPCONF_RADIO_AUTODNS1);
  EXPECT_FALSE(page.IsEnabled(IDC_IPCONF_DNS1));
  EXPECT_EQ(page.GetText(IDC_IPCONF_DNS1), Dotted(info, p::kInfoPrimaryDns));

  // Fixed IP brings fixed DNS back, with the stored servers.
  Click(page, IDC_IPCONF_RADIO_DHCP0);
  EXPECT_TRUE(page.GetCheck(IDC_IPCONF_RADIO_AUTODNS0));
  EXPECT_FALSE(page.GetCheck(IDC_IPCONF_RADIO_AUTODNS1));
  EXPECT_FALSE(page.IsEnabled(IDC_IPCONF_RADIO_AUTODNS1));
  EXPECT_TRUE(page.IsEnabled(IDC_IPCONF_DNS1));
  EXPECT_TRUE(page.IsEnabled(IDC_IPCONF_DNS2));
  EXPECT_EQ(page.GetText(IDC_IPCONF_IPADDR), Dotted(memory, p::kIpAddress));
  EXPECT_EQ(page.GetText(IDC_IPCONF_DNS2), Dotted(memory, p::kSecondaryDns));
  EXPECT_TRUE(writes_.empty());

  // Automatic for both: only the two flag bits change, the stored addresses stay.
  Click(page, IDC_IPCONF_RADIO_DHCP1);
  Click(page, IDC_IPCONF_RADIO_AUTODNS1);
  Click(page, IDC_IPCONF_BUTTON_OK);
  ASSERT_TRUE(ControllerTook(1));
  sim::Bytes expected = memory;
  expected[p::kNetworkFlags] = p::kNetDhcp | p::kNetAutoDns;
  EXPECT_EQ(Memory(), expected);
  EXPECT_EQ(page.GetText(IDC_IPCONF_IPADDR), Dotted(info, p::kInfoIpAddress));
}

// Settings that would cut the controller off are sent only after a Yes, unchanged; the
// question names each problem.
TEST_F(NetworkPageTest, UnreachableFixedSettingsAreAskedAboutFirst) {
  ConnectSerial();
  CTabPageNETWORK& page = Page();
  const struct {
    const char* ip;
    const char* mask;
    const char* gateway;
    std::vector<const char*> reasons;
    int answer;
  } cases[] = {
      {"10.0.0.9", "255.255.255.0", "10.0.0.1", {}, ui::IDYES},
      {"10.0.0.9", "", "10.0.0.1", {"IDS_NETRULE_MASK"}, ui::IDNO},              // blank mask, declined
      {"10.0.0.9", "255.0.255.0", "10.0.0.1", {"IDS_NETRULE_MASK"}, ui::IDNO},   // mask with a gap
      {"", "255.255.0.0", "10.0.0.1", {"IDS_NETRULE_IP"}, ui::IDNO},             // blank address
      {"0.0.0.0", "255.255.0.0", "10.0.0.1", {"IDS_NETRULE_IP"}, ui::IDNO},
      {"255.255.255.255", "255.255.0.0", "10.0.0.1", {"IDS_NETRULE_IP"}, ui::IDNO},
      {"10.0.0.9", "255.255.255.0", "10.0.1.1", {"IDS_NETRULE_GATEWAY_SUBNET"}, ui::IDNO},
      {"10.0.0.9", "255.255.255.0", "0.0.0.0", {"IDS_NETRULE_GATEWAY"}, ui::IDNO},
      {"0.0.0.0", "255.0.255.0", "10.0.0.1", {"IDS_NETRULE_IP", "IDS_NETRULE_MASK"}, ui::IDNO},
      {"10.0.0.9", "", "10.0.0.1", {"IDS_NETRULE_MASK"}, ui::IDYES},             // accepted: stored as 0.0.0.0
  };
  const QString caption = QString::fromStdString(platform::CurrentLanguage().GetCaptionPart("IDS_NETMSG_UNREACHABLE_IP"));
  int sent = 0;
  for (const auto& c : cases) {
    asked_.clear();
    writes_.clear();
    answer_ = c.answer;
    TypeAddress(page.IpAddress(IDC_IPCONF_IPADDR), QString::fromLatin1(c.ip));
    TypeAddress(page.IpAddress(IDC_IPCONF_SUBNET), QString::fromLatin1(c.mask));
    TypeAddress(page.IpAddress(IDC_IPCONF_GATEWAY), QString::fromLatin1(c.gateway));
    Click(page, IDC_IPCONF_BUTTON_OK);
    const bool asks = !c.reasons.empty();
    ASSERT_EQ(asked_.size(), asks ? 1u : 0u) << c.ip << " / " << c.mask << " / " << c.gateway;
    if (asks) {
      EXPECT_EQ(asked_[0].caption, caption);
      EXPECT_EQ(asked_[0].type, unsigned{ui::MB_YESNO | ui::MB_ICONQUESTION});
      // Exactly the problems found, each in the language file's words.
      int named = 0;
      for (const char* key : {"IDS_NETRULE_MAC_GROUP", "IDS_NETRULE_IP", "IDS_NETRULE_MASK", "IDS_NETRULE_GATEWAY",
                              "IDS_NETRULE_GATEWAY_SUBNET"}) {
        const bool expected = std::find_if(c.reasons.begin(), c.reasons.end(), [&](const char* r) {
                                return std::string_view(r) == key;
                              }) != c.reasons.end();
        const QString line = FileText("Korean", key);
        EXPECT_EQ(asked_[0].text.split(u'\n').contains(line), expected) << key << " for " << c.ip;
        named += expected ? 1 : 0;
      }
      EXPECT_EQ(named, static_cast<int>(c.reasons.size()));
    }
    const bool sends = !asks || c.answer == ui::IDYES;
    EXPECT_EQ(writes_.size(), sends ? 1u : 0u) << c.ip << " / " << c.mask;
    sent += sends ? 1 : 0;
  }
  ASSERT_TRUE(ControllerTook(sent));
  const sim::Bytes stored = Memory();
  EXPECT_EQ(Dotted(stored, p::kIpAddress), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(Dotted(stored, p::kSubnetMask), QStringLiteral("0.0.0.0"));
}

TEST_F(NetworkPageTest, CompletedMacAddressIsWrittenOnceAndCancelOnlyShowsTheImageAgain) {
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  memory[p::kMacAddress + 4] = 0;
  memory[p::kMacAddress + 5] = 0;
  ConnectSerial(memory);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].address, 0x30);
  EXPECT_EQ(writes_[0].data.size(), 6u);
  EXPECT_EQ(writes_[0].wait_ms, 320);
  ASSERT_TRUE(ControllerTook(1));
  const sim::Bytes completed = Memory();

  CTabPageNETWORK& page = Page();
  TypeInto(page.EditControl(IDC_SYSETH_EDIT_MAC6), QStringLiteral("FF"));
  TypeInto(page.EditControl(IDC_WEBMAN_EDIT_INDEX), QStringLiteral("ROOM-999"));
  Click(page, IDC_IPCONF_BUTTON_CANCEL);
  Click(page, IDC_WEBMAN_BUTTON_CANCEL);
  EXPECT_EQ(page.GetText(IDC_SYSETH_EDIT_MAC6),
            QStringLiteral("%1").arg(completed[p::kMacAddress + 5], 2, 16, QChar(u'0')).toUpper());
  EXPECT_EQ(page.GetText(IDC_WEBMAN_EDIT_INDEX), QStringLiteral("ROOM-101"));
  EXPECT_EQ(writes_.size(), 1u);
  EXPECT_FALSE(ControllerTook(2, 500ms));
  EXPECT_EQ(Memory(), completed);
}

TEST_F(NetworkPageTest, ApplyingTheWebHalfSplitsHostAndPort) {
  sim::Bytes memory = sim::Simulator::FactoryMemory();
  memory[p::kWebMonitoring] = 2;  // not 1: off
  ConnectSerial(memory);
  CTabPageNETWORK& page = Page();
  EXPECT_FALSE(page.GetCheck(IDC_WEBMAN_CHECK_ENABLE));
  EXPECT_FALSE(page.IsEnabled(IDC_WEBMAN_EDIT_HOST));
  // Applied as shown, the 2 becomes 0.
  Click(page, IDC_WEBMAN_BUTTON_OK);
  ASSERT_TRUE(ControllerTook(1));
  EXPECT_EQ(Memory()[p::kWebMonitoring], 0);
  Click(page, IDC_WEBMAN_CHECK_ENABLE);
  EXPECT_TRUE(page.IsEnabled(IDC_WEBMAN_EDIT_HOST));
  EXPECT_TRUE(page.IsEnabled(IDC_WEBMAN_EDIT_URL));

  const struct {
    const char* typed;
    const char* host;
    int port;
    const char* shown;
  } cases[] = {
      {"10.0.0.5:8080", "10.0.0.5", 8080, "10.0.0.5:8080"},
      {"10.0.0.5:", "10.0.0.5", 0, "10.0.0.5"},
      {"10.0.0.5", "10.0.0.5", 80, "10.0.0.5"},
  };
  int sent = 1;
  for (const auto& c : cases) {
    writes_.clear();
    TypeInto(page.EditControl(IDC_WEBMAN_EDIT_HOST), QString::fromLatin1(c.typed));
    Click(page, IDC_WEBMAN_BUTTON_OK);
    ASSERT_EQ(writes_.size(), 1u) << c.typed;
    EXPECT_EQ(writes_[0].address, 0x200);
    EXPECT_EQ(writes_[0].data.size(), 191u);
    EXPECT_EQ(writes_[0].wait_ms, 4020);
    ASSERT_TRUE(ControllerTook(++sent)) << c.typed;
    const sim::Bytes stored = Memory();
    EXPECT_EQ(stored[p::kWebMonitoring], 1) << c.typed;
    EXPECT_EQ(stored[p::kMonitorPort] | (stored[p::kMonitorPort + 1] << 8), c.port) << c.typed;
    const sim::Bytes host(stored.begin() + p::kMonitorHost, stored.begin() + p::kMonitorHost + p::kMonitorHostSize);
    sim::Bytes want(p::kMonitorHostSize, 0);  // the old, longer host leaves nothing behind
    std::memcpy(want.data(), c.host, std::strlen(c.host));
    EXPECT_EQ(host, want) << c.typed;
    Click(page, IDC_WEBMAN_BUTTON_CANCEL);
    EXPECT_EQ(page.GetText(IDC_WEBMAN_EDIT_HOST), QString::fromLatin1(c.shown)) << c.typed;
  }
  // A port above 65535 would be stored as its low 16 bits, another port: refused by name.
  asked_.clear();
  writes_.clear();
  TypeInto(page.EditControl(IDC_WEBMAN_EDIT_HOST), QStringLiteral("10.0.0.5:70000"));
  Click(page, IDC_WEBMAN_BUTTON_OK);
  EXPECT_TRUE(writes_.empty());
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].text.contains(QStringLiteral("65535"))) << asked_[0].text.toStdString();
}

// UTF-8 can need three bytes a character: a text is stored only when it fits its field
// with the terminating zero, otherwise nothing at all is stored or sent.
TEST_F(NetworkPageTest, TextsThatDoNotFitTheirFieldAreRefusedByName) {
  ConnectSerial();  // web monitoring on
  CTabPageNETWORK& page = Page();
  const QString hangul(u'한');
  const struct {
    int edit;
    int label;
    QString text;
    int limit;  // 0: fits
  } cases[] = {
      {IDC_WEBMAN_EDIT_HOST, IDC_WEBMAN_STATIC_HOST, hangul.repeated(20), 59},  // 60 bytes
      {IDC_WEBMAN_EDIT_URL, IDC_WEBMAN_STATIC_URL, hangul.repeated(22), 63},    // 66 bytes
      {IDC_WEBMAN_EDIT_INDEX, IDC_WEBMAN_STATIC_INDEX, hangul.repeated(22), 63},
      {IDC_WEBMAN_EDIT_INDEX, IDC_WEBMAN_STATIC_INDEX, hangul.repeated(21), 0},  // 63 bytes
  };
  const sim::Bytes before = Memory();
  for (const auto& c : cases) {
    asked_.clear();
    writes_.clear();
    Click(page, IDC_WEBMAN_BUTTON_CANCEL);
    TypeInto(page.EditControl(c.edit), c.text);
    ASSERT_EQ(page.GetText(c.edit), c.text);
    Click(page, IDC_WEBMAN_CHECK_ENABLE);  // off: applied, this would store 0
    Click(page, IDC_WEBMAN_BUTTON_OK);
    if (c.limit == 0) {
      EXPECT_TRUE(asked_.empty());
      EXPECT_EQ(writes_.size(), 1u);
      continue;
    }
    EXPECT_TRUE(writes_.empty()) << c.edit;
    ASSERT_EQ(asked_.size(), 1u) << c.edit;
    QString name = page.GetText(c.label);
    name.chop(1);  // the label's colon
    EXPECT_TRUE(asked_[0].text.contains(name)) << asked_[0].text.toStdString();
    EXPECT_TRUE(asked_[0].text.contains(QString::number(c.limit))) << asked_[0].text.toStdString();
    EXPECT_FALSE(asked_[0].caption.isEmpty());
    EXPECT_EQ(proxy_.Image()[p::kWebMonitoring], before[p::kWebMonitoring]);  // nothing stored
  }
  ASSERT_TRUE(ControllerTook(1));
  const sim::Bytes stored = Memory();
  const QByteArray utf8 = hangul.repeated(21).toUtf8();
  ASSERT_EQ(utf8.size(), 63);
  EXPECT_EQ(std::memcmp(stored.data() + p::kUniqueIndex, utf8.data(), 63), 0);
  EXPECT_EQ(stored[p::kUniqueIndex + 63], 0);  // the field's last byte
  EXPECT_EQ(stored[p::kWebMonitoring], 0);
  EXPECT_TRUE(std::equal(stored.begin() + p::kMonitorHost, stored.begin() + p::kMonitorHost + p::kMonitorHostSize,
                         before.begin() + p::kMonitorHost));
}

// A pasted tab, DEL, right-to-left override or lone surrogate: no stored text holds a
// control character.
TEST_F(NetworkPageTest, TextsWithControlCharactersAreRefusedByName) {
  ConnectSerial();
  CTabPageNETWORK& page = Page();
  const struct {
    int edit;
    int label;
    QString text;
  } cases[] = {
      {IDC_WEBMAN_EDIT_HOST, IDC_WEBMAN_STATIC_HOST, QStringLiteral("evil\tweb")},
      {IDC_WEBMAN_EDIT_URL, IDC_WEBMAN_STATIC_URL, QStringLiteral("/a\x7f")},
      {IDC_WEBMAN_EDIT_INDEX, IDC_WEBMAN_STATIC_INDEX, QStringLiteral("room\x01")},
      {IDC_WEBMAN_EDIT_HOST, IDC_WEBMAN_STATIC_HOST, QStringLiteral("moc.\u202Eevil")},
      {IDC_WEBMAN_EDIT_URL, IDC_WEBMAN_STATIC_URL, QStringLiteral("/a") + QChar(0xD800)},  // Qt's toUtf8 gives '?'
  };
  const sim::Bytes before = Memory();
  for (const auto& c : cases) {
    asked_.clear();
    writes_.clear();
    Click(page, IDC_WEBMAN_BUTTON_CANCEL);
    page.SetText(c.edit, c.text);
    ASSERT_EQ(page.GetText(c.edit), c.text);
    Click(page, IDC_WEBMAN_BUTTON_OK);
    EXPECT_TRUE(writes_.empty()) << c.edit;
    ASSERT_EQ(asked_.size(), 1u) << c.edit;
    QString name = page.GetText(c.label).trimmed();
    name.chop(1);  // the label's colon
    const auto [message, caption] = platform::SplitMessageAndCaption(
        platform::CurrentLanguage().GetFormattedText("IDS_NETMSG_FIELD_CONTROL_CHAR", {name.trimmed().toStdString()}));
    EXPECT_EQ(asked_[0].text, QString::fromStdString(message));
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), proxy_.Image()));
}

// A box text as the page builds it from the language file: {message, caption}.
std::pair<QString, QString> BoxText(const char* key, const std::string& filling) {
  const auto [message, caption] =
      platform::SplitMessageAndCaption(platform::CurrentLanguage().GetFormattedText(key, {filling}));
  return {QString::fromStdString(message), QString::fromStdString(caption)};
}

// Over the network the Ethernet block may move the controller away from the link: the
// user is told it was sent, asked whether to follow a new fixed address, and told that an
// automatic one can only be found.
TEST_F(NetworkPageTest, OverTheNetworkTheWindowOffersToFollowTheControllerToItsNewAddress) {
  ConnectUdp();
  const QString old_host = QString::fromStdString(proxy_.NetworkLink()->Address());
  const QString port = old_host.mid(old_host.lastIndexOf(u':'));  // ":N"
  CTabPageNETWORK& page = Page();
  const QString sent = FileText("Korean", "IDS_MSG_ETHERNET_SENT");
  auto apply_address = [&](const char* address) {
    asked_.clear();
    TypeAddress(page.IpAddress(IDC_IPCONF_IPADDR), QString::fromLatin1(address));
    TypeAddress(page.IpAddress(IDC_IPCONF_SUBNET), QStringLiteral("255.0.0.0"));
    TypeAddress(page.IpAddress(IDC_IPCONF_GATEWAY), QStringLiteral("127.0.0.1"));
    Click(page, IDC_IPCONF_BUTTON_OK);
  };

  // The same address: said on the status line, nothing asked.
  TypeInto(page.EditControl(IDC_SYSETH_EDIT_MAC6), QStringLiteral("31"));
  Click(page, IDC_IPCONF_BUTTON_OK);
  ASSERT_EQ(writes_.size(), 1u);
  EXPECT_EQ(writes_[0].wait_ms, 0);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(form_->StatusText(), sent);

  // A new fixed address, and No: the link stays, the status line says where to go.
  answer_ = ui::IDNO;
  apply_address("127.0.0.2");
  ASSERT_EQ(writes_.size(), 2u);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(std::make_pair(asked_[0].text, asked_[0].caption), BoxText("IDS_NETMSG_ETHERNET_NEWADDRESS", "127.0.0.2"));
  EXPECT_EQ(asked_[0].type & 0xF, ui::MB_YESNO);
  EXPECT_EQ(form_->StatusText(),
            FileText("Korean", "IDS_MSG_NEWADDRESS").replace(QStringLiteral("%s"), QStringLiteral("127.0.0.2")));
  EXPECT_TRUE(Connected());
  EXPECT_EQ(QString::fromStdString(proxy_.NetworkLink()->Address()), old_host);
  ASSERT_TRUE(ControllerTook(2));
  EXPECT_EQ(Dotted(Memory(), p::kIpAddress), QStringLiteral("127.0.0.2"));
  EXPECT_EQ(Memory()[p::kMacAddress + 5], 0x31);

  // Another one, and Yes: the window connects there, at the port it used, as if the
  // address had been typed into the connection list; the controller answers there.
  sim::Simulator moved;
  moved.StartUdp("127.0.0.3", static_cast<std::uint16_t>(port.mid(1).toUInt()));
  answer_ = ui::IDYES;
  // The block is on its way before the old link is closed.
  before_answer_ = [this] { ASSERT_TRUE(ControllerTook(3)); };
  apply_address("127.0.0.3");
  before_answer_ = {};
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].text, BoxText("IDS_NETMSG_ETHERNET_NEWADDRESS", "127.0.0.3").first);
  const QString new_host = QStringLiteral("127.0.0.3") + port;
  ASSERT_NE(proxy_.NetworkLink(), nullptr);
  EXPECT_EQ(QString::fromStdString(proxy_.NetworkLink()->Address()), new_host);
  EXPECT_EQ(form_->GetText(IDC_COMBO_CONNECTION), new_host);
  ASSERT_TRUE(WaitUntil([this] { return Connected(); })) << form_->StatusText().toStdString();
  EXPECT_GE(moved.GetStats().Count(sim::Request::kReadAll), 1);
  EXPECT_EQ(Dotted(Memory(), p::kIpAddress), QStringLiteral("127.0.0.3"));

  // Automatic IP: no address to follow; the box points at the finder.
  writes_.clear();
  asked_.clear();
  CTabPageNETWORK& again = Page();
  Click(again, IDC_IPCONF_RADIO_DHCP1);
  Click(again, IDC_IPCONF_BUTTON_OK);
  ASSERT_EQ(writes_.size(), 1u);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(std::make_pair(asked_[0].text, asked_[0].caption),
            BoxText("IDS_NETMSG_ETHERNET_AUTOMATIC", platform::CurrentLanguage().GetText("IDS_FINDER_ENTRY")));
  EXPECT_EQ(asked_[0].type & 0xF, ui::MB_OK);
  EXPECT_EQ(form_->StatusText(), sent);
  EXPECT_EQ(QString::fromStdString(proxy_.NetworkLink()->Address()), new_host);
  EXPECT_TRUE(Connected());
}

}  // namespace
