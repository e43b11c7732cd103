#pragma once
// Configuration files: one JSON file per controller with every named setting as a person
// writes it and the 437 image bytes in hexadecimal.
//
//   { "format": "orvane-configuration", "version": 1,
//     "saved": "2026-12-15T10:49:27Z", "firmware": "1.2.3.4", "mac": "00:1A:2B:3C:4D:5E",
//     "settings": { "basic.beep": true, "network.ip": "192.168.0.10", ... },
//     "image": "01 ... (874 hexadecimal digits)" }
//
// Reading: the image gives every byte and each named setting present is applied over it,
// so a value edited by hand wins. Without an image the file is a partial profile that
// changes just the settings it names. Any broken part makes the whole file refused.
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/refusal.h"
#include "config/setting_names.h"

namespace config {

inline constexpr std::string_view kFormatName = "orvane-configuration";
inline constexpr int kFormatVersion = 1;
// Far beyond any real file; a larger one is refused before it is parsed.
inline constexpr qint64 kMaxFileSize = 1 << 20;

struct NamedValue {
  const Setting* setting;
  std::string value;  // as the program writes it; checked to be storable
};

struct Configuration {
  std::string saved;     // UTC, "2026-12-15T10:49:27Z"; empty when not known
  std::string firmware;  // "1.2.3.4"; empty when not known
  std::string mac;       // "00:1A:2B:3C:4D:5E" of the controller it came from; empty when not known
  std::optional<Image> image;        // none: a partial profile
  std::vector<NamedValue> settings;  // in table order

  bool IsPartial() const { return !image.has_value(); }
  // What this configuration makes of `base`: its own image when it has one, then every
  // named value applied over it.
  Image ApplyTo(const Image& base) const;
};

// The whole configuration of a controller memory: every setting and the image.
Configuration ConfigurationOf(const protocol::ControllerMemory& memory,
                              const QDateTime& saved = QDateTime::currentDateTimeUtc());
// The four firmware version bytes of an info block as "1.2.3.4".
std::string FirmwareText(const std::uint8_t* info);
// The MAC address of an image as "00:1A:2B:3C:4D:5E".
std::string MacText(const Image& image);
Image ImageOf(const protocol::ControllerMemory& memory);

// A value as a configuration file holds it: a yes/no setting as true/false, a number as a
// number, everything else (and a raw "#<decimal>") as the text.
QJsonValue JsonValueOf(const Setting& setting, const std::string& text);

enum class FileError {
  kNone,
  kUnreadable,   // the file could not be opened or read
  kInvalid,      // not a configuration file, a newer version, an unknown name, a bad value
  kWriteFailed,  // the file could not be written; the old file (if any) is untouched
};

struct FileResult {
  FileError error = FileError::kNone;
  std::string message;  // what went wrong in English, naming the file and the setting at fault
  // A file refused when read: why (for the words of the user's language) and the file it
  // is about ("standard input" for "-"); `message` is "<subject>: <English words>".
  Refusal reason;
  std::string subject;
  // A written file: what was done with a symbolic link at its name, in one line ("" for none).
  std::string written_note;
  bool ok() const { return error == FileError::kNone; }
};

FileResult ParseConfiguration(const QByteArray& json, Configuration* out);
QByteArray SerializeConfiguration(const Configuration& configuration);

FileResult ReadConfigurationFile(const QString& path, Configuration* out);
// Atomic: a temporary file in the same folder, renamed over `path` once complete.
FileResult WriteConfigurationFile(const QString& path, const Configuration& configuration);

}  // namespace config
