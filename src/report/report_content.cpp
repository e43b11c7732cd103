/*
 * Turns one configuration image, plus what is known of where it came from, into the display
 * strings of a report. BuildReport drives it: it fills the heading, the identity lines and the
 * column words, then walks the page list and the settings table to fill one section a page. A
 * setting goes from the image through its raw text to its label and display words, and the range
 * mark is taken from the raw text. Live data from the info block is preferred to the image or the
 * file's own words where both could answer. Words are looked up in the current language while the
 * report is built, so a finished Report needs no further lookup.
 */
#include "report/report_content.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstdio>

#include "config/setting_values.h"
#include "config/setting_words.h"
#include "orvane_version.h"
#include "platform/language_texts.h"
#include "projector/command_text.h"
#include "protocol/firmware_version.h"

namespace report {
namespace {

using config::Setting;

std::string Text(const char* key) { return platform::CurrentLanguage().GetText(key); }
std::string Formatted(const char* key, std::initializer_list<platform::FormatArg> args) {
  return platform::CurrentLanguage().GetFormattedText(key, args);
}

// The name must be one the settings table holds: the pointer found is dereferenced at once.
const Setting& Named(std::string_view name) { return *config::FindSetting(name); }

// A value the controller holds outside what the setting allows reads "#<decimal>".
bool OutOfRange(const std::string& value) { return value.size() > 1 && value.front() == '#'; }

// The range test reads the raw text, not the display words, because the leading '#' is a mark of
// the raw form.
Fact FactOf(const Setting& setting, const config::Image& image) {
  const std::string value = config::ValueText(setting, image);
  return {config::SettingLabelWords(setting), config::SettingValueWords(setting, value), OutOfRange(value)};
}

std::string Ipv4(const std::uint8_t* p) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
  return text;
}

// "1.2.3.4" back into the four bytes the update page formats.
std::optional<std::array<std::uint8_t, 4>> VersionBytes(const std::string& dotted) {
  unsigned b[4];
  char end = 0;
  if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &end) != 4) return std::nullopt;
  // Checked before the casts below, which would otherwise wrap: 256 would turn into 0.
  if (std::any_of(std::begin(b), std::end(b), [](unsigned v) { return v > 255; })) return std::nullopt;
  return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(b[0]), static_cast<std::uint8_t>(b[1]),
                                     static_cast<std::uint8_t>(b[2]), static_cast<std::uint8_t>(b[3])};
}

// In the update page's form; empty when not known.
std::string FirmwareOf(const Source& source) {
  // The controller's own block wins over the version a file names; the file's text is parsed only
  // when there is no block.
  if (source.info) return protocol::FirmwareVersionText(source.info->data() + protocol::kInfoFirmwareVersion);
  if (const auto bytes = VersionBytes(source.file_firmware)) return protocol::FirmwareVersionText(bytes->data());
  return {};
}

std::string ReadFrom(const Origin& origin) {
  switch (origin.kind) {
    case Origin::Kind::kSerial: return Formatted("IDS_REPORT_FROM_PORT", {origin.where});
    case Origin::Kind::kNetwork: return Formatted("IDS_REPORT_FROM_HOST", {origin.where});
    // Leaves the switch for the return below, which also gives the function a result after the
    // last case.
    case Origin::Kind::kFile: break;
  }
  return Formatted("IDS_REPORT_FROM_FILE", {origin.where});
}

// The MAC address comes from the image, but the addresses in use come from the info block. Without
// that block their lines still appear, with the "not known" words, so the list has the same lines
// for a file and for a controller.
std::vector<Fact> Identity(const Source& source) {
  const std::string not_known = Text("IDS_REPORT_NOT_KNOWN");
  std::vector<Fact> facts;
  facts.push_back(FactOf(Named("network.mac"), source.image));
  // The addresses the controller uses now: with automatic addressing, those it was given.
  struct InUse {
    // Lends the line its label only; the setting's value in the image is not read here.
    const char* setting;
    int offset;
  };
  static constexpr InUse kInUse[] = {{"network.ip", protocol::kInfoIpAddress},
                                     {"network.subnet_mask", protocol::kInfoSubnetMask},
                                     {"network.gateway", protocol::kInfoGateway},
                                     {"network.dns1", protocol::kInfoPrimaryDns},
                                     {"network.dns2", protocol::kInfoSecondaryDns}};
  for (const InUse& address : kInUse) {
    facts.push_back({Formatted("IDS_REPORT_IN_USE", {config::SettingLabelWords(Named(address.setting))}),
                     source.info ? Ipv4(source.info->data() + address.offset) : not_known});
  }
  const std::string firmware = FirmwareOf(source);
  facts.push_back({Text("IDS_REPORT_FIRMWARE"), firmware.empty() ? not_known : firmware});
  facts.push_back({Text("IDS_REPORT_READ_FROM"), ReadFrom(source.origin)});
  // The file case is tested first, so the proven flag counts only for an image read from a
  // controller.
  facts.push_back({Text("IDS_REPORT_PROOF"), Text(source.origin.kind == Origin::Kind::kFile ? "IDS_REPORT_PROOF_FILE"
                                                  : source.origin.proven                     ? "IDS_REPORT_PROOF_YES"
                                                                                             : "IDS_REPORT_PROOF_NO")});
  return facts;
}

// The pages and the settings each shows, in the order it shows them. Every named setting
// belongs to one page; the command rows form the projector page's table.
struct Page {
  // A language key, not the words themselves: the list below is built once a process, while the
  // language is asked for again in each report.
  const char* title_key;
  // An entry ending in '.' takes a whole group of settings; one without it takes the setting of
  // exactly that name.
  std::vector<std::string_view> prefixes;
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {"IDD_PAGEDEF", {"basic.", "power.", "motor."}},
      {"IDD_PAGEPROJ", {"projector.name", "projector.control", "rs232.baud", "rs232.data_bits", "rs232.stop_bits",
                        "rs232.parity", "rs232.show_as_text", "pjlink."}},
      {"IDD_PAGENETWORK", {"network.", "web."}},
  };
  return pages;
}

// Tells the three parts of a command row from the plain serial settings such as rs232.baud, so
// that they are kept out of the list of facts and shown in the table Commands makes.
bool IsCommandPart(const Setting& setting) {
  return setting.name.starts_with("rs232.") &&
         (setting.name.ends_with(".command") || setting.name.ends_with(".count") || setting.name.ends_with(".interval"));
}

// Each ".command" setting starts a row, and its count and interval are found by swapping the
// ending: "rs232.x.command" gives "rs232.x.count" and "rs232.x.interval". Both must exist for
// every command, as Named does not allow for a missing one. Rows keep the order of the settings
// table.
std::vector<CommandRow> Commands(const config::Image& image) {
  std::vector<CommandRow> rows;
  for (const Setting& setting : config::AllSettings()) {
    if (!setting.name.ends_with(".command") || !setting.name.starts_with("rs232.")) continue;
    const std::string_view row = setting.name.substr(0, setting.name.size() - std::string_view(".command").size());
    const Setting& count = Named(std::string(row) + ".count");
    const Setting& interval = Named(std::string(row) + ".interval");
    const std::string count_value = config::ValueText(count, image);
    const std::string interval_value = config::ValueText(interval, image);
    const std::uint8_t* record = image.data() + setting.offset;
    // The record starts with its length byte and the command follows. The cap keeps a larger
    // length byte from making the code read past the most bytes a command may have.
    const std::size_t length = std::min<std::size_t>(record[0], projector::kCommandMaxBytes);
    // One byte from 0x21 to 0x7E is enough to show the character form of the whole command. A
    // space does not count, so a command of spaces and control bytes leaves that column empty.
    const bool printable = std::any_of(record + 1, record + 1 + length, [](std::uint8_t b) { return b > 0x20 && b < 0x7F; });
    std::string key(row.substr(std::string_view("rs232.").size()));
    // The language keys are in capitals: row "rs232.x" looks up IDS_SETTING_RS232_ROW_X. The
    // unsigned char parameter keeps toupper within the range it is defined for.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The values follow the field order of CommandRow, so a field added or moved there has to be
    // matched here.
    rows.push_back({platform::CurrentLanguage().GetText("IDS_SETTING_RS232_ROW_" + key), config::ValueText(setting, image),
                    printable ? projector::BytesToText(record + 1, length, true) : std::string(),
                    config::SettingValueWords(count, count_value), config::SettingValueWords(interval, interval_value),
                    OutOfRange(count_value), OutOfRange(interval_value)});
    // A row the language has no words for shows its setting name, "rs232.x", rather than a blank
    // label.
    if (rows.back().label.empty()) rows.back().label = std::string(row);
  }
  return rows;
}

std::string DateTimeText(const QDateTime& when) {
  return when.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() + " " +
         when.timeZoneAbbreviation().toStdString();
}

}  // namespace

std::string Fingerprint(const config::Image& image) {
  // The hash covers every byte of the image, so a change in a byte that no named setting shows
  // still changes the fingerprint. The view passes the bytes without copying them.
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())),
      QCryptographicHash::Sha256);
  return digest.toHex().left(16).toUpper().toStdString();
}

std::string ProposedBaseName(const config::Image& image, const QDate& date) {
  std::string base = config::ValueText(Named("web.index"), image);
  if (base.empty()) base = config::ValueText(Named("projector.name"), image);
  // Korean letters stay; what a file name or a shell would trip on does not.
  std::string safe;
  for (const char c : base) {
    // Works byte by byte: a byte with the high bit set is part of a UTF-8 sequence and is kept, so
    // no letter is split. Other characters are replaced one for one, so "Room 1/2" becomes
    // "Room_1_2".
    const bool plain = (c & 0x80) != 0 || std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    safe += plain ? c : '_';
  }
  while (!safe.empty() && safe.front() == '.') safe.erase(safe.begin());
  // Reached with nothing left not only when both settings are empty but also when the name was
  // made of dots alone.
  if (safe.empty()) safe = "orvane-report";
  return safe + "-" + date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

Report BuildReport(const Source& source) {
  Report report;
  report.locale = Text("IDS_LOCALE");
  report.title = Text("IDS_REPORT_TITLE");
  // Keeps a heading on the report when the language has no title text.
  if (report.title.empty()) report.title = "Commissioning report";
  report.name = config::ValueText(Named("projector.name"), source.image);
  report.index = config::ValueText(Named("web.index"), source.image);
  report.fingerprint = Fingerprint(source.image);
  report.heading = {{Text("IDS_REPORT_WRITTEN"), DateTimeText(source.written)},
                    {Text("IDS_REPORT_PROGRAM"), std::string("orvane ") + ORVANE_VERSION},
                    {Text("IDS_REPORT_FINGERPRINT"), report.fingerprint}};
  report.identity_title = Text("IDS_REPORT_IDENTITY");
  report.identity = Identity(source);
  report.mac = config::ValueText(Named("network.mac"), source.image);
  // Follows the info block when there is one, as a controller with automatic addressing may use
  // another address than the one set in the image.
  report.address = source.info ? Ipv4(source.info->data() + protocol::kInfoIpAddress)
                               : config::ValueText(Named("network.ip"), source.image);
  report.firmware = FirmwareOf(source);
  report.out_of_range = Text("IDS_REPORT_OUT_OF_RANGE");
  report.setting_column = Text("IDS_REPORT_SETTING");
  report.value_column = Text("IDS_REPORT_VALUE");
  report.command_column = Text("IDS_SETTING_RS232_PART_COMMAND");
  report.characters_column = Text("IDS_REPORT_CHARACTERS");
  report.count_column = Text("IDS_SETTING_RS232_PART_COUNT");
  report.interval_column = Text("IDS_SETTING_RS232_PART_INTERVAL");
  for (const Page& page : Pages()) {
    Section section{Text(page.title_key), {}, {}};
    // The outer loop runs over the entries, so facts follow the page's order first and the
    // settings table's order within a group. A setting that two entries of a page matched would be
    // listed twice.
    for (const std::string_view prefix : page.prefixes) {
      for (const Setting& setting : config::AllSettings()) {
        const bool match = prefix.ends_with('.') ? setting.name.starts_with(prefix) : setting.name == prefix;
        if (match && !IsCommandPart(setting)) section.facts.push_back(FactOf(setting, source.image));
      }
    }
    // The title key doubles as the page's identity here: renaming it in Pages() alone would drop
    // the command table.
    if (std::string_view(page.title_key) == "IDD_PAGEPROJ") section.commands = Commands(source.image);
    report.sections.push_back(std::move(section));
  }
  return report;
}

}  // namespace report
