/*
 * Turns a controller's configuration into JSON text and back, and reads and writes that text as a
 * file or over the standard streams. On the way out, ConfigurationOf copies the memory,
 * SerializeConfiguration lays out the text and WriteConfigurationFile stores it. On the way in,
 * ReadConfigurationFile fetches the bytes and ParseConfiguration checks them entry by entry;
 * ApplyTo then lays the result over an image. Setting values travel as the texts that ValueText
 * gives and StoreValueText takes. A refusal carries both a reason key with its arguments and the
 * English words made from them.
 */
#include "config/configuration_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>

#include "config/setting_values.h"
#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "platform/ini_file.h"
#include "platform/utf8.h"

namespace config {

namespace {

FileResult Refused(FileError error, Refusal reason) {
  // The words are made here, before the next statement moves the reason away.
  FileResult result{error, EnglishWords(reason), {}, {}, {}};
  result.reason = std::move(reason);
  return result;
}

FileResult Invalid(std::string key, std::vector<std::string> args = {}, std::vector<Refusal> cause = {}) {
  return Refused(FileError::kInvalid, Refusal{std::move(key), std::move(args), std::move(cause), nullptr});
}

// A setting's value at fault: its own reason, after the setting's name.
FileResult InvalidValue(const Setting& setting, Refusal why) {
  why.setting = &setting;
  return Refused(FileError::kInvalid, std::move(why));
}

std::string Std(const QString& s) { return s.toStdString(); }

// A value as its JSON text: booleans and numbers bare, everything else a string.
QByteArray JsonValueText(const QJsonValue& value) {
  // The value is wrapped in an array because a QJsonDocument holds only an array or an object at
  // its top; Qt then does the quoting and escaping.
  QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return text.mid(1, text.size() - 2);  // drop the array's brackets
}

// Whether `text` is one of the setting's choices and written as a plain decimal number.
bool IsChoiceNumber(const Setting& s, const std::string& text) {
  // A digit is required at both ends, so "1.0" passes while ".5", "5." and "1.2.3" do not.
  const bool decimal = !text.empty() && text.size() < 10 && std::isdigit(static_cast<unsigned char>(text.front())) &&
                       std::isdigit(static_cast<unsigned char>(text.back())) &&
                       text.find_first_not_of("0123456789.") == std::string::npos &&
                       std::count(text.begin(), text.end(), '.') <= 1;
  return decimal && std::any_of(s.choices.begin(), s.choices.end(), [&](const Choice& c) { return c.text == text; });
}

}  // namespace

QJsonValue JsonValueOf(const Setting& s, const std::string& text) {
  if (s.kind == Kind::kBool && (text == "true" || text == "false")) return text == "true";
  // At most nine digits, so stoul cannot overflow and the double holds the number exactly; a
  // longer text goes out as a string.
  if (s.kind == Kind::kNumber && !text.empty() && text.size() < 10 &&
      text.find_first_not_of("0123456789") == std::string::npos)
    return static_cast<double>(std::stoul(text));
  // A choice that is a number (a baud rate, a count, an interval) is one in JSON too; the
  // rest ("unset", "EVEN") stay texts. Reading takes either form.
  if (s.kind == Kind::kChoice && IsChoiceNumber(s, text)) {
    double number = 0;  // from_chars: the C locale's '.', whatever the user's locale says
    std::from_chars(text.data(), text.data() + text.size(), number);
    // The number loses the spelling: "1.0" goes out as 1, and ParseConfiguration brings it back to
    // the choice's own text.
    return number;
  }
  return QString::fromStdString(text);
}

namespace {

// The text a JSON value stands for; none for arrays, objects and null.
std::optional<std::string> FromJson(const QJsonValue& value) {
  if (value.isBool()) return value.toBool() ? "true" : "false";
  // Not Std: Qt turns a lone surrogate into '?', and the value would be stored as another.
  if (value.isString()) return platform::Utf8FromUtf16(value.toString().toStdU16String());
  // Whole numbers below 1e15 are printed without exponent or decimal point, so 9600.0 gives
  // "9600"; below that bound a double holds whole numbers exactly and the cast fits. Others get up
  // to 15 significant digits, so 1.5 gives "1.5" and 0.1 stays "0.1".
  if (value.isDouble()) {
    const double d = value.toDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
      return std::to_string(static_cast<long long>(d));
    return Std(QString::number(d, 'g', 15));
  }
  return std::nullopt;
}

// Called only for a value FromJson has no text for, so what is neither a list nor an object is
// taken as null.
Refusal JsonTypeName(const QJsonValue& v) {
  if (v.isArray()) return {"IDS_CONFIG_JSON_LIST", {}, {}, nullptr};
  if (v.isObject()) return {"IDS_CONFIG_JSON_OBJECT", {}, {}, nullptr};
  return {"IDS_CONFIG_JSON_NULL", {}, {}, nullptr};
}

// Takes exactly two hex digits for each image byte, in either case; one character more or less
// refuses the whole image rather than filling part of it.
std::optional<Image> ParseImageHex(const QString& hex) {
  if (hex.size() != protocol::kImageSize * 2) return std::nullopt;
  Image image{};
  for (int i = 0; i < protocol::kImageSize; ++i) {
    bool ok = false;
    const uint v = hex.mid(i * 2, 2).toUInt(&ok, 16);
    // Both characters are checked by themselves because toUInt skips blanks: " 5" would otherwise
    // pass as the byte 5.
    const QChar a = hex[i * 2], b = hex[i * 2 + 1];
    if (!ok || !std::isxdigit(a.toLatin1()) || !std::isxdigit(b.toLatin1())) return std::nullopt;
    image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return image;
}

QByteArray ImageHex(const Image& image) {
  return QByteArray(reinterpret_cast<const char*>(image.data()), protocol::kImageSize).toHex().toUpper();
}

// The first name that one object of `json` (already parsed as valid JSON) gives twice;
// the parser keeps only the last of them, so a hand edit would go unseen.
std::optional<std::string> NameGivenTwice(const QByteArray& json) {
  // Both stacks grow and shrink together, one entry for each open bracket. Names are compared only
  // within their own object, so {"a": {"b": 1}, "b": 2} repeats nothing.
  std::vector<std::vector<QString>> open;  // the names of each open object; arrays hold none
  std::vector<bool> is_object;
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '{' || c == '[') {
      open.emplace_back();
      is_object.push_back(c == '{');
    } else if ((c == '}' || c == ']') && !open.empty()) {
      open.pop_back();
      is_object.pop_back();
    } else if (c == '"') {
      const qsizetype start = i;
      // Runs to the closing quote, stepping over the character after a backslash so that \" does
      // not end the string. Brackets inside a string are therefore never counted as structure.
      for (++i; i < json.size() && json[i] != '"'; ++i)
        if (json[i] == '\\') ++i;
      qsizetype after = i + 1;
      while (after < json.size() && std::isspace(static_cast<unsigned char>(json[after]))) ++after;
      // In valid JSON a string followed by a colon is a name; a string value or list element is
      // followed by a comma or a closing bracket and is skipped.
      if (open.empty() || !is_object.back() || after >= json.size() || json[after] != ':') continue;
      // Decoded, so that two spellings of one name (an escape for a letter) count as one.
      const QJsonArray decoded = QJsonDocument::fromJson("[" + json.mid(start, i - start + 1) + "]").array();
      const QString name = decoded.isEmpty() ? QString() : decoded.first().toString();
      std::vector<QString>& names = open.back();
      if (std::find(names.begin(), names.end(), name) != names.end()) return Std(name);
      names.push_back(name);
    }
  }
  return std::nullopt;
}

// Far beyond any version this program will see; a larger number is no version at all.
constexpr double kLargestVersion = 999999;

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

// The settings table must keep an entry of this name; ParseConfiguration looks up the same one.
std::string MacText(const Image& image) { return ValueText(*FindSetting("network.mac"), image); }

// A stored image replaces `base` completely, and the settings are laid over it afterwards. Where
// the two disagree the settings win, so a value edited by hand takes effect although the image
// still holds the old one. The `mac` entry plays no part here.
Image Configuration::ApplyTo(const Image& base) const {
  Image result = image ? *image : base;
  for (const NamedValue& named : settings) ApplyValueText(*named.setting, result, named.value, nullptr);
  return result;
}

Configuration ConfigurationOf(const protocol::ControllerMemory& memory, const QDateTime& saved) {
  Configuration c;
  c.saved = Std(saved.toUTC().toString(Qt::ISODate));
  c.firmware = FirmwareText(memory.info);
  // The MAC and the setting values are taken from this copy, so they agree with the image saved
  // beside them.
  c.image = ImageOf(memory);
  c.mac = MacText(*c.image);
  for (const Setting& s : AllSettings()) c.settings.push_back({&s, ValueText(s, *c.image)});
  return c;
}

// The entries before "settings" can end in a comma because "settings" is written even when it is
// empty. Only the image after it is optional, so the comma between the two is left until that is
// known.
QByteArray SerializeConfiguration(const Configuration& c) {
  // Written by hand rather than through QJsonObject, which would sort the settings by
  // name; people read these files in the order of the pages.
  QByteArray out = "{\n";
  // The key goes out unescaped, so it has to be a plain name without quotes or backslashes.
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
           ": " + JsonValueText(JsonValueOf(*named.setting, named.value));
  }
  // No settings give "{}" on one line; otherwise the brace closes on a line of its own.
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

// Refuses at the first fault found, going from the text as a whole to the single entries: syntax,
// repeated names, format and version, then the header texts, the image and the settings.
FileResult ParseConfiguration(const QByteArray& json, Configuration* out) {
  QJsonParseError parse_error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
  if (doc.isNull())
    return Invalid("IDS_CONFIG_NOT_JSON", {Std(parse_error.errorString()), std::to_string(parse_error.offset)});
  if (!doc.isObject()) return Invalid("IDS_CONFIG_NOT_OBJECT");
  if (const std::optional<std::string> twice = NameGivenTwice(json))
    return Invalid("IDS_CONFIG_GIVEN_TWICE", {*twice});
  const QJsonObject root = doc.object();
  if (root.value("format").toString() != QLatin1String(kFormatName.data(), static_cast<qsizetype>(kFormatName.size())))
    return Invalid("IDS_CONFIG_WRONG_FORMAT", {std::string(kFormatName)});
  const QJsonValue version = root.value("version");
  // Anything but a number becomes -1 here and is refused below, as are fractions such as 1.5 and
  // values under 1.
  const double v = version.toDouble(-1);
  if (!version.isDouble() || v != std::floor(v) || v < 1 || v > kLargestVersion)
    return Invalid("IDS_CONFIG_BAD_VERSION", {std::to_string(static_cast<long>(kLargestVersion))});
  // Tested after the range check, so the casts to integers cannot overflow. Versions from 1 up to
  // the current one are all read by the same rules.
  if (v > kFormatVersion)
    return Invalid("IDS_CONFIG_NEWER_VERSION",
                   {std::to_string(static_cast<long long>(v)), std::to_string(kFormatVersion)});

  // Filled here and moved to `out` only at the end, so a refused file leaves the caller's
  // configuration untouched.
  Configuration c;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QString key = it.key();
    if (key == "format" || key == "version" || key == "settings" || key == "image") continue;
    // An unknown entry is refused rather than passed over, so a misspelt name such as "setings"
    // does not silently lose its contents.
    if (key != "saved" && key != "firmware" && key != "mac")
      return Invalid("IDS_CONFIG_UNKNOWN_ENTRY", {Std(key)});
    if (!it.value().isString()) return Invalid("IDS_CONFIG_ENTRY_NOT_TEXT", {Std(key)});
    std::string text = Std(it.value().toString());
    if (key == "mac") {
      // Storing the address in an empty image and reading it back checks it and gives it the same
      // spelling as MacText gives a controller's address, so the two can be compared as texts.
      Image scratch{};
      Refusal why;
      if (!StoreValueText(*FindSetting("network.mac"), scratch, text, why))
        return Invalid("IDS_CONFIG_BAD_MAC_ENTRY", {}, {std::move(why)});
      c.mac = MacText(scratch);
    } else {
      (key == "saved" ? c.saved : c.firmware) = std::move(text);
    }
  }

  // Testing for the name first keeps a damaged image apart from an absent one: null, a number or a
  // text of the wrong length is refused, not treated as a file without an image.
  if (root.contains("image")) {
    const QJsonValue hex = root.value("image");
    c.image = hex.isString() ? ParseImageHex(hex.toString()) : std::nullopt;
    if (!c.image)
      return Invalid("IDS_CONFIG_BAD_IMAGE", {std::to_string(protocol::kImageSize * 2)});
  }

  if (root.contains("settings")) {
    if (!root.value("settings").isObject()) return Invalid("IDS_CONFIG_BAD_SETTINGS");
    const QJsonObject settings = root.value("settings").toObject();
    // Unknown names need a pass of their own, because the loop below walks the settings table and
    // would never come across them.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
      if (!FindSetting(Std(it.key()))) return Invalid("IDS_CONFIG_UNKNOWN_SETTING", {Std(it.key())});
    }
    // Going by the table rather than by the JSON object, which sorts its names, keeps the settings
    // in table order; the first fault reported follows that order too.
    for (const Setting& s : AllSettings()) {
      const QString name = QString::fromUtf8(s.name.data(), static_cast<qsizetype>(s.name.size()));
      if (!settings.contains(name)) continue;
      const QJsonValue value = settings.value(name);
      std::optional<std::string> text = FromJson(value);
      if (!text) return InvalidValue(s, Refusal{"IDS_CONFIG_NOT_A_VALUE", {}, {JsonTypeName(value)}, nullptr});
      // A fresh empty image for each setting, so no value is judged or spelt by what another one
      // stored.
      Image scratch{};
      Refusal why;
      if (!StoreValueText(s, scratch, *text, why)) return InvalidValue(s, std::move(why));
      // Kept as the program writes it ("1.0" for 1, "true" for on), which stores the same.
      c.settings.push_back({&s, ValueText(s, scratch)});
    }
  }
  // Either part is enough alone: an image without settings, or a few settings to lay over another
  // image.
  if (!c.image && c.settings.empty()) return Invalid("IDS_CONFIG_EMPTY");
  *out = std::move(c);
  return {};
}

FileResult ReadConfigurationFile(const QString& path, Configuration* out) {
  std::error_code error;
  const std::optional<std::string> bytes =
      platform::ReadFileBytes(path.toStdString(), static_cast<std::size_t>(kMaxFileSize), error);
  const std::string name = path == "-" ? "standard input" : Std(path);
  FileResult result;
  // Size is tested before the missing bytes, so that a file over the limit gets its own reason
  // instead of the general one for unreadable files.
  if (error == std::errc::file_too_large) {
    result = Invalid("IDS_CONFIG_TOO_LARGE");
  } else if (!bytes) {
    // The system's words for the cause, but for the one this reader adds itself.
    const Refusal cause = error == std::errc::invalid_argument
                              ? Refusal{"IDS_FILE_NOT_REGULAR", {}, {}, nullptr}
                              : Refusal{{}, {platform::DescribeLoadError(error)}, {}, nullptr};
    result = Refused(FileError::kUnreadable, Refusal{"IDS_CONFIG_UNREADABLE", {}, {cause}, nullptr});
  } else {
    result = ParseConfiguration(QByteArray::fromStdString(*bytes), out);
  }
  // The parser knows nothing of where the bytes came from, so the name is added here, once for
  // every kind of failure: alone in `subject` and in front of the words in `message`.
  if (!result.ok()) {
    result.subject = name;
    result.message = name + ": " + result.message;
  }
  return result;
}

FileResult WriteConfigurationFile(const QString& path, const Configuration& configuration) {
  const QByteArray bytes = SerializeConfiguration(configuration);
  // Only a view: `bytes` has to live until the write below is over.
  const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const bool standard_output = path == "-";
  platform::WrittenFile written;
  const std::error_code error = standard_output ? platform::WriteStandardOutput(data)
                                                : platform::WriteFileAtomically(path.toStdString(), data, &written);
  FileResult result;
  if (error) {
    result.error = FileError::kWriteFailed;
    result.message = platform::NotWrittenText(standard_output ? "standard output" : Std(path), error);
  }
  // For standard output nothing fills `written`, so the note is made from its initial state; after
  // a failed write it is made as well.
  result.written_note = platform::WrittenFileText(written);
  return result;
}

}  // namespace config
