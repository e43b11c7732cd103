#include "config/auto_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "config/configuration_file.h"
#include "platform/user_folders.h"

namespace config {

namespace {

// A clock a little ahead of ours is not yet "the future".
constexpr qint64 kClockSlackSeconds = 60;

// "00-1A-2B-3C-4D-5E": the MAC without characters that folder names trip over.
QString MacFolder(const Image& image) { return QString::fromStdString(MacText(image)).replace(':', '-'); }

// "20261215T104927Z.json", then "20261215T104927Z_1.json" for a second backup in the same
// second: the only names retention ever removes.
const QRegularExpression& BackupName() {
  static const QRegularExpression re(QStringLiteral("^(\\d{8}T\\d{6}Z)(_\\d+)?\\.json$"));
  return re;
}

// The time a backup's name gives; invalid when the name is no real time.
QDateTime NamedTime(const QString& name) {
  const QRegularExpressionMatch match = BackupName().match(name);
  if (!match.hasMatch()) return {};
  QDateTime time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  time.setTimeSpec(Qt::UTC);
  return time;
}

// The number after '_' of a second backup in the same second; 0 for the first.
int SameSecondNumber(const QString& name) { return BackupName().match(name).captured(2).mid(1).toInt(); }

struct Candidate {
  QString name;
  QDateTime modified;
  QDateTime named;

  // Oldest first: by modification time, then by the time and number in the name.
  bool operator<(const Candidate& other) const {
    if (modified != other.modified) return modified < other.modified;
    if (named != other.named) return named < other.named;
    return SameSecondNumber(name) < SameSecondNumber(other.name);
  }
};

// Backups that retention may count and remove: our own names, a real time in the name,
// neither that nor the modification time in the future, readable and not empty. Anything
// else is left alone and does not count: removing the wrong file loses a configuration.
std::vector<Candidate> Candidates(const QDir& folder, const QString& just_written) {
  const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(kClockSlackSeconds);
  std::vector<Candidate> candidates;
  for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
    if (info.fileName() == just_written || info.isSymLink()) continue;
    const QDateTime named = NamedTime(info.fileName());
    const QDateTime modified = info.lastModified().toUTC();
    if (!named.isValid() || named > limit || modified > limit) continue;
    if (info.size() == 0 || !info.isReadable()) continue;
    candidates.push_back({info.fileName(), modified, named});
  }
  return candidates;
}

// Keeps the newest kBackupsKept, the one just written among them; the oldest go first.
void Prune(QDir folder, const QString& just_written) {
  std::vector<Candidate> candidates = Candidates(folder, just_written);
  std::sort(candidates.begin(), candidates.end());
  const std::size_t others_kept = kBackupsKept - 1;
  for (std::size_t i = 0; i + others_kept < candidates.size(); ++i) folder.remove(candidates[i].name);
}

// The file just written must read back as the configuration it was meant to hold, before
// anything relies on it.
std::string ReadBack(const QString& path, const Configuration& written) {
  Configuration read;
  const FileResult result = ReadConfigurationFile(path, &read);
  if (!result.ok()) return result.message;
  if (!read.image || *read.image != *written.image)
    return path.toStdString() + ": reads back otherwise than it was written";
  return {};
}

}  // namespace

QString BackupRoot() {
  const std::filesystem::path data = platform::UserFolderPath(platform::UserFolder::kData);
  if (data.empty()) return {};
  return QString::fromStdString(data.string()) + QStringLiteral("/orvane/backups");
}

BackupResult SaveAutoBackup(const protocol::ControllerMemory& memory, const QDateTime& now) {
  BackupResult result;
  const QString root = BackupRoot();
  if (root.isEmpty()) {
    result.error = "no folder for backups: neither XDG_DATA_HOME nor a home folder is known";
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
  if (std::string why = ReadBack(path, configuration); !why.empty()) {
    QFile::remove(path);
    result.error = std::move(why);
    return result;
  }
  Prune(folder, QFileInfo(path).fileName());
  result.ok = true;
  result.path = path;
  return result;
}

}  // namespace config
