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

using namespace config;

namespace {

protocol::ControllerMemory RandomMemory(std::mt19937& rng) {
  protocol::ControllerMemory memory{};
  std::uniform_int_distribution<int> byte(0, 255);
  // Half the images are plain random bytes (broken texts, out-of-range values), half
  // look like a controller's: small numbers and ASCII texts.
  const bool plausible = rng() % 2 == 0;
  for (auto& b : memory.image) b = static_cast<std::uint8_t>(plausible ? byte(rng) % 8 : byte(rng));
  if (plausible) {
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
    Image unrelated;
    unrelated.fill(0x77);
    ASSERT_EQ(read.ApplyTo(unrelated), ImageOfMemory(memory)) << json.toStdString();
    EXPECT_EQ(read.firmware, FirmwareText(memory.info));
    // Without the image, the named values alone still give every value back.
    read.image.reset();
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
  EXPECT_EQ(settings.value("basic.beep"), QJsonValue(true));
  EXPECT_EQ(settings.value("motor.on.screen.delay"), QJsonValue(12));
  EXPECT_EQ(settings.value("rs232.baud"), QJsonValue("9600"));
  EXPECT_EQ(settings.value("network.ip"), QJsonValue("0.0.0.0"));
  EXPECT_EQ(root.value("image").toString().size(), 874);
  // Settings appear in the order of the pages, not sorted by name.
  EXPECT_LT(json.indexOf("\"basic.beep\""), json.indexOf("\"power.start.pd\""));
  EXPECT_LT(json.indexOf("\"motor.off.screen.delay\""), json.indexOf("\"motor.on.screen.delay\""));
}

TEST(ConfigurationFile, HandEditedValueWinsOverTheImage) {
  std::mt19937 rng(7);
  const protocol::ControllerMemory memory = RandomMemory(rng);
  QJsonObject root = QJsonDocument::fromJson(SerializeConfiguration(ConfigurationOf(memory))).object();
  QJsonObject settings = root.value("settings").toObject();
  settings["network.ip"] = "10.1.2.3";
  settings["web.port"] = 8080;
  settings["rs232.power_on.interval"] = 2;  // a number for the list text "2.0"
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
  };
  for (const auto& [text, expected] : cases) {
    Configuration read;
    read.firmware = "untouched";
    const FileResult result = ParseConfiguration(QByteArray::fromStdString(text), &read);
    EXPECT_EQ(result.error, FileError::kInvalid) << text;
    EXPECT_NE(result.message.find(expected), std::string::npos) << text << "\n -> " << result.message;
    EXPECT_EQ(read.firmware, "untouched") << text;
  }
}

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

  QFile garbage(path);
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not json");
  garbage.close();
  const FileResult invalid = ReadConfigurationFile(path, &read);
  EXPECT_EQ(invalid.error, FileError::kInvalid);
  EXPECT_NE(invalid.message.find("room.json"), std::string::npos);

  const FileResult unwritable = WriteConfigurationFile(path + "/below-a-file.json", ConfigurationOf(memory));
  EXPECT_EQ(unwritable.error, FileError::kWriteFailed);
}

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
  EXPECT_EQ(paths[1], controller_folder + "/20261215T100000Z_1.json");
  const QStringList left = QDir(controller_folder).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(left.size(), kBackupsKept);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(QFile::exists(paths[static_cast<std::size_t>(i)])) << i;
  Configuration newest;
  ASSERT_TRUE(ReadConfigurationFile(paths.back(), &newest).ok());
  EXPECT_EQ((*newest.image)[protocol::kScreenOnDelay], 22);

  setenv("XDG_DATA_HOME", (data + "/orvane/backups/00-1A-2B-3C-4D-5E/20261215T100022Z.json").c_str(), 1);
  const BackupResult failed = SaveAutoBackup(memory, start);
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.error.empty());
  unsetenv("XDG_DATA_HOME");
}
