#include "app/setting_labels.h"

#include <QStringList>

#include "platform/language_texts.h"

namespace app {
namespace {

QString Text(const QString& key) { return QString::fromStdString(platform::CurrentLanguage().GetText(key.toStdString())); }

QString Formatted(const QString& key, std::initializer_list<platform::FormatArg> args) {
  return QString::fromStdString(platform::CurrentLanguage().GetFormattedText(key.toStdString(), args));
}

// "rs232.power_on" -> "RS232_POWER_ON"
QString KeyPart(const QString& name) { return QString(name).replace(u'.', u'_').toUpper(); }

}  // namespace

QString SettingLabel(const config::Setting& setting) {
  const QString name = QString::fromUtf8(setting.name.data(), static_cast<qsizetype>(setting.name.size()));
  if (const QString label = Text(QStringLiteral("IDS_SETTING_") + KeyPart(name)); !label.isEmpty()) return label;
  const QStringList parts = name.split(u'.');
  // The four PJLink inputs and the eight command rows share their words.
  if (parts.size() == 2 && parts[0] == u"pjlink" && parts[1].startsWith(QStringLiteral("input"))) {
    const QString label =
        Formatted(QStringLiteral("IDS_SETTING_PJLINK_INPUT"), {std::int64_t{parts[1].mid(5).toInt()}});
    if (!label.isEmpty()) return label;
  }
  if (parts.size() == 3 && parts[0] == u"rs232") {
    const QString row = Text(QStringLiteral("IDS_SETTING_RS232_ROW_") + KeyPart(parts[1]));
    const QString part = Text(QStringLiteral("IDS_SETTING_RS232_PART_") + KeyPart(parts[2]));
    if (!row.isEmpty() && !part.isEmpty())
      return Formatted(QStringLiteral("IDS_SETTING_RS232_ROW"), {row.toStdString(), part.toStdString()});
  }
  return name;  // a language file without the words: the file's name still says what it is
}

QString SettingValueWords(const config::Setting& setting, const std::string& value) {
  const QString raw = QString::fromStdString(value);
  QString words;
  switch (setting.kind) {
    case config::Kind::kBool:
      if (value == "true" || value == "1") words = Text(QStringLiteral("IDS_VALUE_ON"));
      if (value == "false" || value == "0") words = Text(QStringLiteral("IDS_VALUE_OFF"));
      break;
    case config::Kind::kChoice:
      words = Text(QStringLiteral("IDS_VALUE_") + raw.toUpper());
      if (words.isEmpty() && setting.name == "rs232.baud") words = Formatted(QStringLiteral("IDS_VALUE_BAUD"), {value});
      // A command row's interval is in seconds.
      if (words.isEmpty() && setting.name.ends_with(".interval"))
        words = Formatted(QStringLiteral("IDS_VALUE_SECONDS"), {value});
      break;
    case config::Kind::kNumber:
      if (setting.unit == "s") words = Formatted(QStringLiteral("IDS_VALUE_SECONDS"), {value});
      break;
    case config::Kind::kText:
      if (value.empty()) words = Text(QStringLiteral("IDS_VALUE_EMPTY"));
      break;
    default:
      break;
  }
  return words.isEmpty() ? raw : words;
}

}  // namespace app
