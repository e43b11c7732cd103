#pragma once
// What a commissioning report says about one controller or configuration file, in the
// current language: the title, the identity, and every named setting under its page.
// The HTML page and the PDF are made from this one description.
#include <QDateTime>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/setting_names.h"
#include "protocol/settings_image.h"

namespace report {

// Where the image came from.
struct Origin {
  enum class Kind { kSerial, kNetwork, kFile };
  Kind kind = Kind::kFile;
  std::string where;    // the device, host[:port] or file path
  bool proven = false;  // two reads of the controller agreed
};

struct Source {
  config::Image image{};
  // The controller's info block; a file holds none.
  std::optional<std::array<std::uint8_t, protocol::kInfoSize>> info;
  std::string file_firmware;  // "1.2.3.4" as a configuration file names it; empty when not known
  Origin origin;
  QDateTime written = QDateTime::currentDateTime();
};

struct Fact {
  std::string label;
  std::string value;
  bool out_of_range = false;
};

// One RS-232 command row as the projector page shows it.
struct CommandRow {
  std::string label;
  std::string hex;         // "02 50 4F 4E 03"
  std::string characters;  // the editor's character form; empty when nothing in it is printable
  std::string count;
  std::string interval;
  bool count_out_of_range = false;
  bool interval_out_of_range = false;
};

struct Section {
  std::string title;
  std::vector<Fact> facts;
  std::vector<CommandRow> commands;  // the projector page's command table
};

struct Report {
  std::string locale;  // "ko", "en": the language file's IDS_LOCALE
  std::string title;   // "Commissioning report"
  std::string name;    // projector name, may be empty
  std::string index;   // unique index, may be empty
  std::string fingerprint;
  // For an index of many rooms: the MAC address, the address in use (the file's fixed one
  // without a controller) and the firmware version as the update page shows it.
  std::string mac, address, firmware;
  std::vector<Fact> heading;  // written, program, fingerprint
  std::string identity_title;
  std::vector<Fact> identity;
  std::vector<Section> sections;
  // The words beside a value held outside its range, and the column titles.
  std::string out_of_range;
  std::string setting_column, value_column, command_column, characters_column, count_column, interval_column;
};

Report BuildReport(const Source& source);

// SHA-256 of the image, its first 16 hex digits: enough to tell two configurations apart.
std::string Fingerprint(const config::Image& image);

// The name a saved report is offered under: "<unique index or projector name>-<yyyy-MM-dd>",
// made safe for a file name; "orvane-report-<date>" when both are empty.
std::string ProposedBaseName(const config::Image& image, const QDate& date);

}  // namespace report
