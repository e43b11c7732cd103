#include "config/configuration_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <cctype>
#include <cmath>
#include <cstring>

#include "config/setting_values.h"

namespace config {

namespace {

FileResult Invalid(std::string message) { return {FileError::kInvalid, std::move(message)}; }

std::string Std(const QString& s) { return s.toStdString(); }

// A value as its JSON text: booleans and numbers bare, everything else a string.
QByteArray JsonValueText(const QJsonValue& value) {
  QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return text.mid(1, text.size() - 2);  // drop the array's brackets
}

QJsonValue ToJson(const Setting& s, const std::string& text) {
  if (s.kind == Kind::kBool && (text == "true" || text == "false")) return text == "true";
  if (s.kind == Kind::kNumber && !text.empty() && text[0] != '#') return std::stod(text);
  return QString::fromStdString(text);
}

// The text a JSON value stands for; none for arrays, objects and null.
std::optional<std::string> FromJson(const QJsonValue& value) {
  if (value.isBool()) return value.toBool() ? "true" : "false";
  if (value.isString()) return Std(value.toString());
  if (value.isDouble()) {
    const double d = value.toDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
      return std::to_string(static_cast<long long>(d));
    return Std(QString::number(d, 'g', 15));
  }
  return std::nullopt;
}

std::string JsonTypeName(const QJsonValue& v) {
  if (v.isArray()) return "a list";
  if (v.isObject()) return "an object";
  return "nothing (null)";
}

std::optional<Image> ParseImageHex(const QString& hex) {
  if (hex.size() != protocol::kImageSize * 2) return std::nullopt;
  Image image{};
  for (int i = 0; i < protocol::kImageSize; ++i) {
    bool ok = false;
    const uint v = hex.mid(i * 2, 2).toUInt(&ok, 16);
    const QChar a = hex[i * 2], b = hex[i * 2 + 1];
    if (!ok || !std::isxdigit(a.toLatin1()) || !std::isxdigit(b.toLatin1())) return std::nullopt;
    image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return image;
}

QByteArray ImageHex(const Image& image) {
  return QByteArray(reinterpret_cast<const char*>(image.data()), protocol::kImageSize).toHex().toUpper();
}

}  // namespace

Image ImageOf(const protocol::ControllerMemory& memory) {
  Image image;
  std::memcpy(image.data(), memory.image, protocol::kImageSize);
  return image;
}

std::string FirmwareText(const std::uint8_t* info) {
  const std::uint8_t* v = info + protocol::kInfoFirmwareVersion;
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

std::string MacText(const Image& image) { return ValueText(*FindSetting("network.mac"), image); }

Image Configuration::ApplyTo(const Image& base) const {
  Image result = image ? *image : base;
  for (const NamedValue& named : settings) ApplyValueText(*named.setting, result, named.value, nullptr);
  return result;
}

Configuration ConfigurationOf(const protocol::ControllerMemory& memory, const QDateTime& saved) {
  Configuration c;
  c.saved = Std(saved.toUTC().toString(Qt::ISODate));
  c.firmware = FirmwareText(memory.info);
  c.image = ImageOf(memory);
  c.mac = MacText(*c.image);
  for (const Setting& s : AllSettings()) c.settings.push_back({&s, ValueText(s, *c.image)});
  return c;
}

QByteArray SerializeConfiguration(const Configuration& c) {
  // Written by hand rather than through QJsonObject, which would sort the settings by
  // name; people read these files in the order of the pages.
  QByteArray out = "{\n";
  auto line = [&out](const char* key, const QJsonValue& value, bool last = false) {
    out += "    \"" + QByteArray(key) + "\": " + JsonValueText(value) + (last ? "\n" : ",\n");
  };
  line("format", QString::fromUtf8(kFormatName.data(), static_cast<qsizetype>(kFormatName.size())));
  line("version", kFormatVersion);
  if (!c.saved.empty()) line("saved", QString::fromStdString(c.saved));
  if (!c.firmware.empty()) line("firmware", QString::fromStdString(c.firmware));
  if (!c.mac.empty()) line("mac", QString::fromStdString(c.mac));
  out += "    \"settings\": {";
  for (std::size_t i = 0; i < c.settings.size(); ++i) {
    const NamedValue& named = c.settings[i];
    out += i == 0 ? "\n" : ",\n";
    out += "        " + JsonValueText(QString::fromUtf8(named.setting->name.data(),
                                                        static_cast<qsizetype>(named.setting->name.size()))) +
           ": " + JsonValueText(ToJson(*named.setting, named.value));
  }
  out += c.settings.empty() ? "}" : "\n    }";
  if (c.image) {
    out += ",\n";
    line("image", QString::fromLatin1(ImageHex(*c.image)), true);
  } else {
    out += "\n";
  }
  out += "}\n";
  return out;
}

FileResult ParseConfiguration(const QByteArray& json, Configuration* out) {
  QJsonParseError parse_error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
  if (doc.isNull()) return Invalid("not a JSON file: " + Std(parse_error.errorString()) + " at offset " +
                                   std::to_string(parse_error.offset));
  if (!doc.isObject()) return Invalid("not a configuration file: the JSON is not an object");
  const QJsonObject root = doc.object();
  if (root.value("format").toString() != QLatin1String(kFormatName.data(), static_cast<qsizetype>(kFormatName.size())))
    return Invalid("not a configuration file: \"format\" is not \"" + std::string(kFormatName) + "\"");
  const QJsonValue version = root.value("version");
  const double v = version.toDouble(-1);
  if (!version.isDouble() || v != std::floor(v) || v < 1)
    return Invalid("\"version\" must be a whole number from 1");
  if (v > kFormatVersion)
    return Invalid("the file was made by a newer version of the program (format version " +
                   std::to_string(static_cast<long long>(v)) + "); this one reads version " +
                   std::to_string(kFormatVersion));

  Configuration c;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QString key = it.key();
    if (key == "format" || key == "version" || key == "settings" || key == "image") continue;
    if (key != "saved" && key != "firmware" && key != "mac")
      return Invalid("unknown entry \"" + Std(key) + "\"");
    if (!it.value().isString()) return Invalid("\"" + Std(key) + "\" must be a text");
    std::string text = Std(it.value().toString());
    if (key == "mac") {
      Image scratch{};
      std::string why;
      if (!StoreValueText(*FindSetting("network.mac"), scratch, text, &why)) return Invalid("\"mac\": " + why);
      c.mac = MacText(scratch);
    } else {
      (key == "saved" ? c.saved : c.firmware) = std::move(text);
    }
  }

  if (root.contains("image")) {
    const QJsonValue hex = root.value("image");
    c.image = hex.isString() ? ParseImageHex(hex.toString()) : std::nullopt;
    if (!c.image)
      return Invalid("\"image\" must be " + std::to_string(protocol::kImageSize * 2) + " hexadecimal digits");
  }

  if (root.contains("settings")) {
    if (!root.value("settings").isObject()) return Invalid("\"settings\" must be an object of named values");
    const QJsonObject settings = root.value("settings").toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
      if (!FindSetting(Std(it.key()))) return Invalid("unknown setting \"" + Std(it.key()) + "\"");
    }
    for (const Setting& s : AllSettings()) {
      const QString name = QString::fromUtf8(s.name.data(), static_cast<qsizetype>(s.name.size()));
      if (!settings.contains(name)) continue;
      const QJsonValue value = settings.value(name);
      std::optional<std::string> text = FromJson(value);
      if (!text) return Invalid(std::string(s.name) + ": expected a value, not " + JsonTypeName(value));
      Image scratch{};
      std::string why;
      if (!StoreValueText(s, scratch, *text, &why)) return Invalid(std::string(s.name) + ": " + why);
      c.settings.push_back({&s, std::move(*text)});
    }
  }
  if (!c.image && c.settings.empty()) return Invalid("the file holds neither an image nor any setting");
  *out = std::move(c);
  return {};
}

FileResult ReadConfigurationFile(const QString& path, Configuration* out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {FileError::kUnreadable, "cannot open " + Std(path) + ": " + Std(file.errorString())};
  if (file.size() > kMaxFileSize) return Invalid(Std(path) + " is too large to be a configuration file");
  const QByteArray bytes = file.read(kMaxFileSize + 1);
  if (file.error() != QFileDevice::NoError)
    return {FileError::kUnreadable, "cannot read " + Std(path) + ": " + Std(file.errorString())};
  if (bytes.size() > kMaxFileSize) return Invalid(Std(path) + " is too large to be a configuration file");
  FileResult result = ParseConfiguration(bytes, out);
  if (!result.ok()) result.message = Std(path) + ": " + result.message;
  return result;
}

FileResult WriteConfigurationFile(const QString& path, const Configuration& configuration) {
  QSaveFile file(path);
  const QByteArray bytes = SerializeConfiguration(configuration);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return {FileError::kWriteFailed, "cannot write " + Std(path) + ": " + Std(file.errorString())};
  return {};
}

}  // namespace config
