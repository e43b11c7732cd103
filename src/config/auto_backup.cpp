#include "config/auto_backup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "config/configuration_file.h"

namespace config {

namespace {

// "00-1A-2B-3C-4D-5E": the MAC without characters that folder names trip over.
QString MacFolder(const Image& image) { return QString::fromStdString(MacText(image)).replace(':', '-'); }

// Names sort in time order: "20261215T104927Z.json", then "20261215T104927Z_1.json" for a
// second backup in the same second.
const QRegularExpression& BackupName() {
  static const QRegularExpression re(QStringLiteral("^\\d{8}T\\d{6}Z(_\\d+)?\\.json$"));
  return re;
}

void Prune(QDir folder) {
  QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const QString& n) { return !BackupName().match(n).hasMatch(); }),
              names.end());
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    // Same second: the plain name first, then _1, _2, ... by number.
    const QString sa = a.left(16), sb = b.left(16);
    if (sa != sb) return sa < sb;
    auto n = [](const QString& s) { return s.size() > 21 ? s.mid(17, s.size() - 22).toInt() : 0; };
    return n(a) < n(b);
  });
  for (qsizetype i = 0; i + kBackupsKept < names.size(); ++i) folder.remove(names[i]);
}

}  // namespace

QString BackupRoot() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) return {};
    data = home + QStringLiteral("/.local/share");
  }
  return data + QStringLiteral("/orvane/backups");
}

BackupResult SaveAutoBackup(const protocol::ControllerMemory& memory, const QDateTime& now) {
  BackupResult result;
  const QString root = BackupRoot();
  if (root.isEmpty()) {
    result.error = "no folder for backups: neither XDG_DATA_HOME nor HOME is set";
    return result;
  }
  const Configuration configuration = ConfigurationOf(memory, now);
  const QDir folder(root + '/' + MacFolder(*configuration.image));
  if (!QDir().mkpath(folder.path())) {
    result.error = "cannot create the folder " + folder.path().toStdString();
    return result;
  }
  const QString stem = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  QString path = folder.filePath(stem + QStringLiteral(".json"));
  for (int n = 1; QFileInfo::exists(path); ++n) path = folder.filePath(stem + '_' + QString::number(n) + ".json");
  const FileResult written = WriteConfigurationFile(path, configuration);
  if (!written.ok()) {
    result.error = written.message;
    return result;
  }
  Prune(folder);
  result.ok = true;
  result.path = path;
  return result;
}

}  // namespace config
