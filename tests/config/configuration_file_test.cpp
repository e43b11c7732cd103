/*
 * Tests configurations saved as JSON and the automatic backups built on them. In the round trips a
 * controller memory, random or set by name, becomes a Configuration and then JSON; the text is
 * parsed again, applied to a base image and compared with the expected bytes. Other tests feed
 * broken text, bad paths or a size limit, and check the error as well as what must stay unchanged.
 * The backup tests set XDG_DATA_HOME to a temporary folder before saving and unset it at the end,
 * as the environment belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>

#include "config/auto_backup.h"
#include "config/configuration_file.h"
#include "config/setting_values.h"
#include "platform/temp_folder.h"
#include "support/file_size_limit.h"

using namespace config;

namespace {

// The seed in the caller's rng decides every byte, so a failing image comes back on the next run.
// An extra draw here would change all later images of a test.
protocol::ControllerMemory RandomMemory(std::mt19937& rng) {
  protocol::ControllerMemory memory{};
  std::uniform_int_distribution<int> byte(0, 255);
  // Half the images are plain random bytes (broken texts, out-of-range values), half
  // look like a controller's: small numbers and ASCII texts.
  const bool plausible = rng() % 2 == 0;
  for (auto& b : memory.image) b = static_cast<std::uint8_t>(plausible ? byte(rng) % 8 : byte(rng));
  if (plausible) {
    // From kMonitorHost on, each index divisible by 7 holds a zero byte, so no run of letters is
    // longer than six and the texts end at varying places in their fields.
    for (int i = protocol::kMonitorHost; i < protocol::kImageSize; ++i)
      memory.image[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 'a' + byte(rng) % 26);
  }
  for (auto& b : memory.info) b = static_cast<std::uint8_t>(byte(rng));
  return memory;
}

Image ImageOfMemory(const protocol::ControllerMemory& m) { return ImageOf(m); }

QByteArray Json(const char* text) { return QByteArray(text); }

}  // namespace

TEST(ConfigurationFile, RandomImagesRoundTripExactly) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 400; ++round) {
    const protocol::ControllerMemory memory = RandomMemory(rng);
    const QByteArray json = SerializeConfiguration(ConfigurationOf(memory));
    Configuration read;
    const FileResult result = ParseConfiguration(json, &read);
    ASSERT_TRUE(result.ok()) << result.message << "\n" << json.toStdString();
    // A base full of 0x77 makes leftovers visible: a byte that the file failed to set would keep
    // 0x77 instead of the memory's value.
    Image unrelated;
    unrelated.fill(0x77);
    ASSERT_EQ(read.ApplyTo(unrelated), ImageOfMemory(memory)) << json.toStdString();
    EXPECT_EQ(read.firmware, FirmwareText(memory.info));
    // Without the image, the named values alone still give every value back.
    read.image.reset();
    // Compared as texts, not bytes: without the image, bytes that belong to no setting keep the
    // base's 0x77.
    const Image from_names = read.ApplyTo(unrelated);
    for (const Setting& s : AllSettings())
      ASSERT_EQ(ValueText(s, from_names), ValueText(s, ImageOfMemory(memory))) << s.name;
  }
}

TEST(ConfigurationFile, WritesValuesAsPeopleWriteThem) {
  protocol::ControllerMemory memory{};
  Image image{};
  ASSERT_TRUE(SetByName("basic.beep", image, "true", nullptr));
  ASSERT_TRUE(SetByName("motor.on.screen.delay", image, "12", nullptr));
  ASSERT_TRUE(SetByName("rs232.baud", image, "9600", nullptr));
  ASSERT_TRUE(SetByName("network.mac", image, "00:1A:2B:3C:4D:5E", nullptr));
  std::copy(image.begin(), image.end(), memory.image);
  memory.info[protocol::kInfoFirmwareVersion] = 2;
  const QByteArray json = SerializeConfiguration(ConfigurationOf(memory, QDateTime({2026, 12, 15}, {10, 49, 27}, Qt::UTC)));
  const QJsonObject root = QJsonDocument::fromJson(json).object();
  EXPECT_EQ(root.value("format").toString(), "orvane-configuration");
  EXPECT_EQ(root.value("version").toInt(), 1);
  EXPECT_EQ(root.value("saved").toString(), "2026-12-15T10:49:27Z");
  EXPECT_EQ(root.value("firmware").toString(), "2.0.0.0");
  EXPECT_EQ(root.value("mac").toString(), "00:1A:2B:3C:4D:5E");
  const QJsonObject settings = root.value("settings").toObject();
  EXPECT_EQ(settings.size(), static_cast<qsizetype>(AllSettings().size()));
  // QJsonValue compares the type as well as the value, so the strings "true" and "12" would fail
  // here.
  EXPECT_EQ(settings.value("basic.beep"), QJsonValue(true));
  EXPECT_EQ(settings.value("motor.on.screen.delay"), QJsonValue(12));
  EXPECT_EQ(settings.value("rs232.baud"), QJsonValue(9600));  // a number, as scripts read it
  EXPECT_EQ(settings.value("network.ip"), QJsonValue("0.0.0.0"));
  // Two digits a byte: 874 digits stand for an image of 437 bytes.
  EXPECT_EQ(root.value("image").toString().size(), 874);
  // Settings appear in the order of the pages, not sorted by name.
  EXPECT_LT(json.indexOf("\"basic.beep\""), json.indexOf("\"power.start.pd\""));
  EXPECT_LT(json.indexOf("\"motor.off.screen.delay\""), json.indexOf("\"motor.on.screen.delay\""));
}

// The file keeps the image from before the edits, so image and settings disagree in three places.
// The settings must win there, and everything else must come out as it was in the random memory.
TEST(ConfigurationFile, HandEditedValueWinsOverTheImage) {
  std::mt19937 rng(7);
  const protocol::ControllerMemory memory = RandomMemory(rng);
  QJsonObject root = QJsonDocument::fromJson(SerializeConfiguration(ConfigurationOf(memory))).object();
  QJsonObject settings = root.value("settings").toObject();
  settings["network.ip"] = "10.1.2.3";
  settings["web.port"] = 8080;
  settings["rs232.power_on.interval"] = 2;  // a number for the list text "2.0"
  // value() returned a copy, so the edited object has to go back into root, or the file would keep
  // the old settings.
  root["settings"] = settings;
  Configuration read;
  ASSERT_TRUE(ParseConfiguration(QJsonDocument(root).toJson(), &read).ok());
  const Image result = read.ApplyTo({});
  Image expected = ImageOfMemory(memory);
  ASSERT_TRUE(SetByName("network.ip", expected, "10.1.2.3", nullptr));
  ASSERT_TRUE(SetByName("web.port", expected, "8080", nullptr));
  ASSERT_TRUE(SetByName("rs232.power_on.interval", expected, "2.0", nullptr));
  EXPECT_EQ(result, expected);
}

// Without an image entry ApplyTo starts from the caller's image and changes just the three named
// settings. The base of 0x33 bytes would expose a result that started from zeros instead.
TEST(ConfigurationFile, PartialProfileChangesOnlyItsSettings) {
  Configuration read;
  const FileResult result = ParseConfiguration(Json(R"({"format": "orvane-configuration", "version": 1,
      "settings": {"web.host": "mon.example", "web.port": 8080, "web.enabled": true}})"),
                                               &read);
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_TRUE(read.IsPartial());
  Image base;
  base.fill(0x33);
  Image expected = base;
  ASSERT_TRUE(SetByName("web.host", expected, "mon.example", nullptr));
  ASSERT_TRUE(SetByName("web.port", expected, "8080", nullptr));
  ASSERT_TRUE(SetByName("web.enabled", expected, "true", nullptr));
  EXPECT_EQ(read.ApplyTo(base), expected);
}

// Each text is paired with a part of the message it must give. The 874 zeros in hex are a
// well-formed image, so in the cases that use them whole the refusal comes from the other fault.
TEST(ConfigurationFile, BrokenFilesAreRefusedWhole) {
  const std::string hex(874, '0');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"format\": \"orvane-configuration\", ", "not a JSON file"},
      {"[1, 2]", "not an object"},
      {R"({"format": "something-else", "version": 1, "image": ")" + hex + "\"}", "\"format\""},
      {R"({"version": 1, "image": ")" + hex + "\"}", "\"format\""},
      {R"({"format": "orvane-configuration", "version": 2, "image": ")" + hex + "\"}", "newer version"},
      {R"({"format": "orvane-configuration", "version": "1", "image": ")" + hex + "\"}", "\"version\""},
      {R"({"format": "orvane-configuration", "version": 1.5, "image": ")" + hex + "\"}", "\"version\""},
      {R"({"format": "orvane-configuration", "version": 1, "image": ")" + hex.substr(2) + "\"}", "874 hexadecimal"},
      {R"({"format": "orvane-configuration", "version": 1, "image": ")" + hex.substr(2) + "zz\"}", "874 hexadecimal"},
      {R"({"format": "orvane-configuration", "version": 1, "image": 5})", "874 hexadecimal"},
      {R"({"format": "orvane-configuration", "version": 1})", "neither an image nor any setting"},
      {R"({"format": "orvane-configuration", "version": 1, "settings": {"basic.beeep": true}})", "unknown setting \"basic.beeep\""},
      {R"({"format": "orvane-configuration", "version": 1, "settings": {"network.ip": "1.2.3"}})", "network.ip: expected an IPv4"},
      {R"({"format": "orvane-configuration", "version": 1, "settings": {"web.port": [80]}})", "web.port: expected a value, not a list"},
      {R"({"format": "orvane-configuration", "version": 1, "settings": {"motor.on.screen.delay": 12.5}})", "motor.on.screen.delay"},
      {R"({"format": "orvane-configuration", "version": 1, "settings": []})", "\"settings\" must be an object"},
      {R"({"format": "orvane-configuration", "version": 1, "setting": {}, "image": ")" + hex + "\"}", "unknown entry \"setting\""},
      {R"({"format": "orvane-configuration", "version": 1, "mac": "00:11", "image": ")" + hex + "\"}", "\"mac\""},
      // The parser keeps the last of two equal names; the file is refused by the name.
      {R"({"format": "orvane-configuration", "version": 1, "settings": {"basic.beep": true, "basic.beep": false}})",
       "\"basic.beep\" is given twice"},
      {R"({"format": "orvane-configuration", "version": 1, "settings": {"basic.beep": true, "basic.be\u0065p": false}})",
       "\"basic.beep\" is given twice"},
      {R"({"format": "orvane-configuration", "version": 1, "version": 1, "image": ")" + hex + "\"}", "\"version\" is given twice"},
      // Far out of range: refused without a cast to an integer that cannot hold it.
      {R"({"format": "orvane-configuration", "version": 1e300, "image": ")" + hex + "\"}", "\"version\" must be"},
      {R"({"format": "orvane-configuration", "version": 1000000, "image": ")" + hex + "\"}", "\"version\" must be"},
  };
  for (const auto& [text, expected] : cases) {
    Configuration read;
    // A mark set before parsing: a refused file must leave the caller's configuration alone, even
    // where valid entries come before the fault.
    read.firmware = "untouched";
    const FileResult result = ParseConfiguration(QByteArray::fromStdString(text), &read);
    EXPECT_EQ(result.error, FileError::kInvalid) << text;
    EXPECT_NE(result.message.find(expected), std::string::npos) << text << "\n -> " << result.message;
    EXPECT_EQ(read.firmware, "untouched") << text;
  }
}

// The steps build on each other: the file is written and read back, then overwritten with garbage,
// and last used as if it were a folder.
TEST(ConfigurationFile, FilesOnDisk) {
  platform::TempFolder folder;
  const QString path = QString::fromStdString((folder.path() / "room.json").string());
  std::mt19937 rng(3);
  const protocol::ControllerMemory memory = RandomMemory(rng);
  ASSERT_TRUE(WriteConfigurationFile(path, ConfigurationOf(memory)).ok());
  Configuration read;
  ASSERT_TRUE(ReadConfigurationFile(path, &read).ok());
  EXPECT_EQ(*read.image, ImageOfMemory(memory));
  EXPECT_EQ(QDir(QString::fromStdString(folder.path().string())).entryList(QDir::Files).size(), 1);  // no temporary left

  const FileResult missing = ReadConfigurationFile(path + ".missing", &read);
  EXPECT_EQ(missing.error, FileError::kUnreadable);
  EXPECT_NE(missing.message.find("room.json.missing"), std::string::npos);

  // WriteOnly alone truncates, so nothing of the JSON remains. close() flushes Qt's buffer;
  // without it the read below could find an empty file.
  QFile garbage(path);
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not json");
  garbage.close();
  const FileResult invalid = ReadConfigurationFile(path, &read);
  EXPECT_EQ(invalid.error, FileError::kInvalid);
  EXPECT_NE(invalid.message.find("room.json"), std::string::npos);
  // The file is named once, not once by each layer.
  EXPECT_EQ(invalid.message.find("room.json"), invalid.message.rfind("room.json")) << invalid.message;

  // room.json is a regular file, so nothing can be created beneath it, even by root, whom a folder
  // without write permission would not stop.
  const FileResult unwritable = WriteConfigurationFile(path + "/below-a-file.json", ConfigurationOf(memory));
  EXPECT_EQ(unwritable.error, FileError::kWriteFailed);
}

// Of 23 backups for one MAC the first three must go. The screen-on delay numbers them, so the
// newest is known by its content, 22.
TEST(AutoBackup, KeepsTheNewestTwentyPerController) {
  platform::TempFolder folder;
  const std::string data = folder.path().string();
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  protocol::ControllerMemory memory{};
  Image image{};
  ASSERT_TRUE(SetByName("network.mac", image, "00:1A:2B:3C:4D:5E", nullptr));
  std::copy(image.begin(), image.end(), memory.image);

  const QDateTime start({2026, 12, 15}, {10, 0, 0}, Qt::UTC);
  std::vector<QString> paths;
  for (int i = 0; i < 23; ++i) {
    memory.image[protocol::kScreenOnDelay] = static_cast<std::uint8_t>(i);
    // Two backups in the same second keep both.
    const BackupResult saved = SaveAutoBackup(memory, start.addSecs(i < 2 ? 0 : i));
    ASSERT_TRUE(saved.ok) << saved.error;
    paths.push_back(saved.path);
  }
  const QString controller_folder = QString::fromStdString(data) + "/orvane/backups/00-1A-2B-3C-4D-5E";
  EXPECT_EQ(paths[0], controller_folder + "/20261215T100000Z.json");
  // i = 0 and i = 1 both get second 0, so the second file takes the suffix _1. From i = 2 on the
  // name carries second i.
  EXPECT_EQ(paths[1], controller_folder + "/20261215T100000Z_1.json");
  const QStringList left = QDir(controller_folder).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(left.size(), kBackupsKept);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(QFile::exists(paths[static_cast<std::size_t>(i)])) << i;
  Configuration newest;
  ASSERT_TRUE(ReadConfigurationFile(paths.back(), &newest).ok());
  EXPECT_EQ((*newest.image)[protocol::kScreenOnDelay], 22);

  // The data folder is now the last backup itself, a file (i = 22 gives 100022Z), so no folder for
  // a new backup can be made below it.
  setenv("XDG_DATA_HOME", (data + "/orvane/backups/00-1A-2B-3C-4D-5E/20261215T100022Z.json").c_str(), 1);
  const BackupResult failed = SaveAutoBackup(memory, start);
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
  unsetenv("XDG_DATA_HOME");
}

// A full disk: the configuration writer and the automatic backup tell, and the old file
// stays byte for byte (the writer once reported success and left an empty file).
TEST(ConfigurationFile, AFullDiskKeepsTheOldFileAndTells) {
  platform::TempFolder folder;
  const QString path = QString::fromStdString((folder.path() / "old.json").string());
  std::mt19937 rng(5);
  const protocol::ControllerMemory old_memory = RandomMemory(rng);
  ASSERT_TRUE(WriteConfigurationFile(path, ConfigurationOf(old_memory)).ok());
  QFile old_file(path);
  ASSERT_TRUE(old_file.open(QIODevice::ReadOnly));
  const QByteArray old_bytes = old_file.readAll();
  old_file.close();

  const protocol::ControllerMemory new_memory = RandomMemory(rng);
  // 1024 bytes are too few for the JSON, whose image alone takes 874 digits before the settings
  // are added. The lambda answers with a code: 0 as expected, 1 for another error, 2 for another
  // message.
  const int status = testing_support::WithFileSizeLimit(1024, [&] {
    const FileResult written = WriteConfigurationFile(path, ConfigurationOf(new_memory));
    if (written.error != FileError::kWriteFailed) return 1;
    // "File too large" is the system's text for EFBIG, which a write beyond the size limit gives,
    // so the message must carry the cause of the failed write.
    return written.message.ends_with("/old.json: not written (File too large)") ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(old_file.open(QIODevice::ReadOnly));
  EXPECT_EQ(old_file.readAll(), old_bytes);
  EXPECT_EQ(QDir(QString::fromStdString(folder.path().string())).entryList(QDir::Files).size(), 1);

  setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
  // A failed backup must leave its path empty, so that a caller cannot take the path for a file
  // that exists.
  const int backup = testing_support::WithFileSizeLimit(1024, [&] {
    const BackupResult saved = SaveAutoBackup(new_memory);
    return !saved.ok && saved.path.isEmpty() && saved.error.find("not written") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(backup, 0);
  unsetenv("XDG_DATA_HOME");
}

namespace {

void WriteFileAt(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.flush();  // a write after the time would set it again
  ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

}  // namespace

// Retention removes only its own backups, oldest modification first, and never the one
// just written; the future, empty files and others' files are left and do not count.
TEST(AutoBackup, RetentionRemovesOnlyOldBackupsOfItsOwn) {
  platform::TempFolder folder;
  setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
  protocol::ControllerMemory memory{};
  Image image{};
  ASSERT_TRUE(SetByName("network.mac", image, "00:1A:2B:3C:4D:5E", nullptr));
  std::copy(image.begin(), image.end(), memory.image);
  const QString dir = QString::fromStdString(folder.path().string()) + "/orvane/backups/00-1A-2B-3C-4D-5E";
  ASSERT_TRUE(QDir().mkpath(dir));
  const QByteArray content = SerializeConfiguration(ConfigurationOf(memory));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const auto name = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + ".json"; };

  // Twenty from a clock that was a year ahead: in the future by name and by time.
  for (int i = 0; i < 20; ++i) {
    // Twenty is as many as retention keeps. If these counted, they would be newer than any present
    // backup and fill every place, the one for the backup just saved included.
    const QDateTime ahead = now.addDays(365).addSecs(i);
    WriteFileAt(dir + '/' + name(ahead), content, ahead);
  }
  // A name in the future with a past time, and the other way round.
  WriteFileAt(dir + '/' + name(now.addDays(30)), content, now.addDays(-30));
  // One sign of the future is enough: the file above has it only in its name, this one only in its
  // time, and both must stay.
  WriteFileAt(dir + '/' + name(now.addDays(-30)), content, now.addDays(30));
  // Old, but not ours or not usable.
  const QDateTime old = now.addDays(-400);
  // These three carry the oldest time in the folder and would go first if they counted: a foreign
  // name, a foreign ending, and a proper name without content.
  WriteFileAt(dir + "/notes.json", content, old);
  WriteFileAt(dir + '/' + name(old).replace(".json", ".json.orig"), content, old);
  WriteFileAt(dir + '/' + name(old.addSecs(1)), QByteArray(), old);
  // Listed before the save, so it holds the 25 files made above (20 + 2 + 3) and not the new
  // backup.
  const QStringList before = QDir(dir).entryList(QDir::Files);

  const BackupResult saved = SaveAutoBackup(memory);
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_TRUE(QFile::exists(saved.path));
  for (const QString& kept : before) EXPECT_TRUE(QFile::exists(dir + '/' + kept)) << kept.toStdString();

  // Twenty-five old backups whose names sort the other way from their times: the five
  // modified longest ago go, whatever their names say.
  for (const QString& f : QDir(dir).entryList(QDir::Files)) QFile::remove(dir + '/' + f);
  // A larger i means a later name but an earlier time: i = 0 was modified 760 seconds ago, i = 24
  // 1000 seconds ago. Sorting by name would remove the wrong end.
  for (int i = 0; i < 25; ++i)
    WriteFileAt(dir + '/' + name(old.addSecs(i)), content, now.addSecs(-1000 + 10 * (24 - i)));
  const BackupResult again = SaveAutoBackup(memory);
  ASSERT_TRUE(again.ok) << again.error;
  const QStringList left = QDir(dir).entryList(QDir::Files);
  EXPECT_EQ(left.size(), kBackupsKept);
  EXPECT_TRUE(left.contains(QFileInfo(again.path).fileName()));
  // The new backup takes one of the twenty places, leaving nineteen: i = 0 to 18, modified 760 to
  // 940 seconds ago, stay, and i = 19 to 24 go.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(left.contains(name(old.addSecs(i))), i < 19) << i;
  unsetenv("XDG_DATA_HOME");
}
