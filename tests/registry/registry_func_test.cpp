/*
 * Checks the registry-like key store that CRegistryFunc keeps in an ini file, and the remembered
 * language built on top of it. A CRegistryFunc gets a read-only flag and a store path, takes hold
 * of a key with Create or Open, and then reads or writes the values of that key; a call that fails
 * returns 0 and leaves the cause in last_error. Several objects can share one store, so some tests
 * write through one and check through another. Later tests damage or block the file and look at
 * what is kept, reported and left on disk.
 */
#include "registry/registry_func.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/language_texts.h"
#include "platform/temp_folder.h"
#include "registry/remembered_language.h"
#include "support/broken_files.h"

namespace {

constexpr std::string_view kKey = "SOFTWARE\\Tarmel Electronics\\OrvaneUtility";

// Each test gets its own temporary folder. The orvane folder in it does not exist at first, so a
// test that starts by creating a key also covers making that folder.
class RegistryTest : public testing::Test {
 protected:
  std::filesystem::path store() const { return folder_.path() / "orvane" / "registry.ini"; }

  std::string StoreText() const {
    std::ifstream in(store(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  void WriteStore(std::string_view text) const {
    std::filesystem::create_directories(store().parent_path());
    std::ofstream(store(), std::ios::binary) << text;
  }

  platform::TempFolder folder_;
};

}  // namespace

TEST_F(RegistryTest, SavesAndLoadsTheLanguageAsTheProgramDoes) {
  {
    CRegistryFunc writer(0, store());
    EXPECT_EQ(writer.Open(kKey), 0);  // the key is not there yet
    EXPECT_EQ(writer.last_error(), registry::kFileNotFound);
    ASSERT_EQ(writer.Create(kKey), 1);
    ASSERT_EQ(writer.WriteString("Language", "English"), 1);
    EXPECT_EQ(writer.last_type(), registry::kTypeString);
    EXPECT_EQ(writer.last_size(), 8u);  // characters with the terminating zero
    EXPECT_EQ(writer.Flush(), 1);
    EXPECT_EQ(writer.Close(), 1);
    EXPECT_EQ(writer.Flush(), 0);  // no key held any more
  }
  EXPECT_EQ(StoreText(),
            "[SOFTWARE]\n\n[SOFTWARE\\Tarmel Electronics]\n\n"
            "[SOFTWARE\\Tarmel Electronics\\OrvaneUtility]\nLanguage=sz:English\n");

  CRegistryFunc reader(1, store());
  // A trailing backslash opens the same key; names match without regard to case.
  ASSERT_EQ(reader.Open("software\\tarmel electronics\\orvaneutility\\"), 1);
  EXPECT_EQ(reader.key_path(), "software\\tarmel electronics\\orvaneutility\\");
  std::string text = "stale";
  EXPECT_EQ(reader.ReadString("LANGUAGE", text), 1);
  EXPECT_EQ(text, "English");
  // Twice the 8 characters counted on writing: read sizes take two bytes for a character.
  EXPECT_EQ(reader.last_size(), 16u);  // bytes, as read sizes are given
  EXPECT_EQ(reader.ReadString("Missing", text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(reader.last_error(), registry::kFileNotFound);
}

TEST_F(RegistryTest, ReadOnlyRefusesEveryChange) {
  // A\B exists, so the refusal to delete it comes from the read-only flag and not from a missing
  // key.
  WriteStore("[A]\nv=sz:1\n[A\\B]\n");
  const std::string before = StoreText();
  CRegistryFunc reg(1, store());
  ASSERT_EQ(reg.Open("A"), 1);
  EXPECT_EQ(reg.WriteString("v", "2"), 0);
  EXPECT_EQ(reg.WriteDword("n", 1), 0);
  EXPECT_EQ(reg.DeleteValue("v"), 0);
  EXPECT_EQ(reg.DeleteKey("B"), 0);
  EXPECT_EQ(reg.Create("C"), 0);
  EXPECT_EQ(StoreText(), before);
}

TEST_F(RegistryTest, TypedValuesRoundTrip) {
  CRegistryFunc reg(0, store());
  ASSERT_EQ(reg.Create("Key"), 1);
  // Holds a real line break and also a backslash followed by the letter n. The store keeps one
  // value per line, so it must escape both and still tell them apart on reading.
  const std::string awkward = "  line1\nline2\\n \"q\" =;[x]\r";
  const std::uint8_t raw[] = {0x00, 0xFF, 0x0A, 0x3D};
  const std::string name_with_marks = "=;[odd] name ";
  ASSERT_EQ(reg.WriteString(name_with_marks, awkward), 1);
  ASSERT_EQ(reg.WriteString("", "default value"), 1);
  ASSERT_EQ(reg.WriteDword("Number", 0xDEADBEEF), 1);
  ASSERT_EQ(reg.WriteQword("Big", 0x0102030405060708ull), 1);
  ASSERT_EQ(reg.WriteBinary("Raw", raw), 1);

  // The writer is still open and was not flushed, so its writes must have reached the file by
  // themselves.
  CRegistryFunc again(1, store());
  ASSERT_EQ(again.Open("Key"), 1);
  std::string text;
  EXPECT_EQ(again.ReadString(name_with_marks, text), 1);
  EXPECT_EQ(text, awkward);
  EXPECT_EQ(again.ReadString("", text), 1);
  EXPECT_EQ(text, "default value");
  std::uint32_t number = 0;
  EXPECT_EQ(again.ReadDword("number", number), 1);
  EXPECT_EQ(number, 0xDEADBEEF);
  std::uint64_t big = 0;
  EXPECT_EQ(again.ReadQword("Big", big), 1);
  EXPECT_EQ(big, 0x0102030405060708ull);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(again.ReadBinary("Raw", bytes), 1);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(std::begin(raw), std::end(raw)));

  // Asking for the wrong type fails instead of reinterpreting the bytes.
  EXPECT_EQ(again.ReadDword("Raw", number), 0);
  EXPECT_EQ(again.last_error(), registry::kUnsupportedType);
  EXPECT_EQ(again.ReadString("Number", text), 0);
  EXPECT_EQ(text, "");

  std::vector<std::string> names;
  EXPECT_EQ(again.EnumValueNames(names), 1);
  // Names come back in the order of writing and with their stored spelling, although lookups
  // ignore case.
  EXPECT_EQ(names, (std::vector<std::string>{name_with_marks, "", "Number", "Big", "Raw"}));
}

TEST_F(RegistryTest, StringsReadUpToTheFirstZeroOrAsStored) {
  // Written by hand: no type mark, and an embedded zero.
  WriteStore("[K]\nPlain=English\nZero=sz:ab\\0cd\n");
  CRegistryFunc reg(1, store());
  ASSERT_EQ(reg.Open("K"), 1);
  std::string text;
  EXPECT_EQ(reg.ReadString("Plain", text), 1);
  EXPECT_EQ(text, "English");
  // The file holds a backslash and a 0 here, the store's escape for a zero byte, so the text is
  // ab, zero, cd and ReadString stops after ab.
  EXPECT_EQ(reg.ReadString("Zero", text), 1);
  EXPECT_EQ(text, "ab");
}

TEST_F(RegistryTest, SubkeysCreateEnumerateAndDeleteDepthFirst) {
  CRegistryFunc reg(0, store());
  ASSERT_EQ(reg.Create("Root\\A\\X"), 1);
  EXPECT_EQ(*reg.current_key(), "Root\\A\\X");
  ASSERT_EQ(reg.WriteDword("n", 1), 1);
  CRegistryFunc root(0, store());
  ASSERT_EQ(root.Create("Root\\B"), 1);
  ASSERT_EQ(root.Create("..bad\\\\path"), 0);  // empty component
  EXPECT_EQ(root.last_error(), registry::kInvalidParameter);

  CRegistryFunc top(0, store());
  ASSERT_EQ(top.Open("Root"), 1);
  std::vector<std::string> names;
  EXPECT_EQ(top.EnumSubKeys(names), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  // Paths are relative to the held key Root. ValueExists looks at that key alone: n belongs to
  // Root\A\X and is not found.
  EXPECT_EQ(top.KeyExists("a\\x"), 1);
  EXPECT_EQ(top.ValueExists("n"), 0);

  EXPECT_EQ(top.DeleteKey("A"), 1);
  EXPECT_EQ(top.KeyExists("A"), 0);
  EXPECT_EQ(top.KeyExists("A\\X"), 0);
  EXPECT_EQ(top.DeleteKey("A"), 0);
  EXPECT_EQ(top.last_error(), registry::kFileNotFound);
  // The held key was deleted underneath: writes fail, nothing is recreated.
  EXPECT_EQ(reg.WriteDword("n", 2), 0);
  // A held key that has vanished gets its own error, apart from the kFileNotFound of a key that
  // was not there to delete.
  EXPECT_EQ(reg.last_error(), registry::kKeyDeleted);
  EXPECT_EQ(top.KeyExists("A"), 0);
}

TEST_F(RegistryTest, AClosedOrFailedOpenKeepsItsKey) {
  WriteStore("[A]\nv=sz:1\n");
  CRegistryFunc reg(0, store());
  ASSERT_EQ(reg.Open("A"), 1);
  EXPECT_EQ(reg.Open("Missing"), 0);  // would be A\Missing
  std::string text;
  EXPECT_EQ(reg.ReadString("v", text), 1);  // still on A
  EXPECT_EQ(text, "1");
  reg.Close();
  EXPECT_EQ(reg.ReadString("v", text), 0);
  EXPECT_EQ(reg.last_error(), registry::kInvalidHandle);
  // A still exists, but after Close this object can't open it again; a new one is needed.
  EXPECT_EQ(reg.Open("A"), 0);
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenFailsAndIsToldOnce) {
  // A file where the folder of the store should be.
  std::ofstream(folder_.path() / "orvane") << "x";
  testing::internal::CaptureStderr();
  CRegistryFunc reg(0, store());
  EXPECT_EQ(reg.Create("K"), 0);
  EXPECT_NE(reg.last_error(), registry::kSuccess);
  EXPECT_EQ(reg.Open("K"), 0);
  EXPECT_FALSE(registry::RememberLanguage(store(), "English"));
  EXPECT_FALSE(registry::RememberLanguage(store(), "Korean"));
  const std::string told = testing::internal::GetCapturedStderr();
  const std::string line = store().string() + " can't be written";
  // Create and both RememberLanguage calls fail to write, yet the three failures together may give
  // only one message for this store.
  const auto first = told.find(line);
  EXPECT_NE(first, std::string::npos) << told;
  EXPECT_EQ(told.find(line, first + 1), std::string::npos) << "told more than once: " << told;
}

TEST_F(RegistryTest, AnUnreadableStoreIsNeitherOverwrittenNorPassedOverInSilence) {
  WriteStore("[SOFTWARE\\Tarmel Electronics\\OrvaneUtility]\nLanguage=sz:English\n");
  testing_support::MakeBrokenFile(store(), testing_support::BrokenFile::kUnreadable);
  // A user such as root can read files whatever their mode, which would make this store readable
  // after all, so the object has to live until the checks are done. The skip below comes before
  // the capture starts, so no capture is left open.
  testing_support::WithoutFileOverride ordinary_user;
  if (!ordinary_user.active()) GTEST_SKIP() << "cannot drop the file-permission override";
  testing::internal::CaptureStderr();
  EXPECT_EQ(registry::ReadRememberedLanguage(store()), "Korean");
  EXPECT_FALSE(registry::RememberLanguage(store(), "Korean"));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find(store().string() + " can't be read"), std::string::npos) << told;
  // No .bad file: a store that can't be read may still be sound, so it stays in place, unlike a
  // damaged one.
  EXPECT_FALSE(std::filesystem::exists(store().string() + ".bad"));
}

class DamagedStoreTest : public RegistryTest,
                         public testing::WithParamInterface<testing_support::BrokenFileCase> {};

// A store that no program of ours wrote reads as empty, is kept aside by the next change,
// never deleted, and the change is written to a fresh store.
TEST_P(DamagedStoreTest, IsKeptAsideAndWrittenAfresh) {
  const auto bad = [&](const char* suffix) { return std::filesystem::path(store().string() + suffix); };
  testing_support::MakeBrokenFile(store(), GetParam().kind);
  // symlink_status looks at the entry without opening it, which matters for a FIFO: opening one
  // for reading can block until a writer comes.
  const auto type_before = std::filesystem::symlink_status(store()).type();
  const auto size_of = [](const std::filesystem::path& p) {
    return std::filesystem::is_regular_file(p) ? std::filesystem::file_size(p) : 0;
  };
  const auto size_before = size_of(store());

  testing::internal::CaptureStderr();
  EXPECT_EQ(registry::ReadRememberedLanguage(store()), "Korean");
  ASSERT_TRUE(registry::RememberLanguage(store(), "English"));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("kept as " + bad(".bad").string()), std::string::npos) << told;

  EXPECT_EQ(registry::ReadRememberedLanguage(store()), "English");
  EXPECT_TRUE(std::filesystem::is_regular_file(store()));
  // The same type and size show that the entry itself was put aside: a folder stays a folder and a
  // FIFO stays a FIFO.
  EXPECT_EQ(std::filesystem::symlink_status(bad(".bad")).type(), type_before);
  EXPECT_EQ(size_of(bad(".bad")), size_before);

  // Damaged again: the first one kept aside stays as it is.
  testing_support::WriteFileBytes(store(), std::string("\0\0\0", 3));
  ASSERT_TRUE(registry::RememberLanguage(store(), "Korean"));
  EXPECT_EQ(size_of(bad(".bad.2")), 3u);
  EXPECT_TRUE(std::filesystem::exists(bad(".bad")));
  EXPECT_EQ(registry::ReadRememberedLanguage(store()), "Korean");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, DamagedStoreTest,
    testing::Values(testing_support::BrokenFileCase{"Binary", testing_support::BrokenFile::kBinary},
                    testing_support::BrokenFileCase{"AboveTheSizeLimit", testing_support::BrokenFile::kHuge},
                    testing_support::BrokenFileCase{"Folder", testing_support::BrokenFile::kFolder},
                    testing_support::BrokenFileCase{"Fifo", testing_support::BrokenFile::kFifo}),
    [](const auto& test_case) { return test_case.param.name; });

TEST_F(RegistryTest, WritersAtTheSameTimeLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValues = 25;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // Each thread has its own object on the same file. A write must read, change and replace the
    // store under one lock, or it could drop values another thread has just added. The names v0_0
    // to v3_24 all differ, so 4 * 25 = 100 must remain.
    writers.emplace_back([this, w] {
      CRegistryFunc reg(0, store());
      if (!reg.Create("K")) return;
      for (int i = 0; i < kValues; ++i) reg.WriteDword("v" + std::to_string(w) + "_" + std::to_string(i), i);
    });
  }
  for (auto& t : writers) t.join();
  CRegistryFunc reg(1, store());
  ASSERT_EQ(reg.Open("K"), 1);
  std::vector<std::string> names;
  reg.EnumValueNames(names);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters * kValues));
  // The lock leaves nothing beside the store.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(store().parent_path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"registry.ini"});
}

TEST(RegistryStore, DefaultPathFollowsXdgConfigHome) {
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  // Copied before the first setenv, which may invalidate the pointer from getenv. After that
  // saved_xdg serves only to tell an unset variable from an empty one.
  const std::string saved = saved_xdg ? saved_xdg : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
  // EXPECT and not ASSERT, so that a failure does not return before the variable is put back for
  // other tests in this process.
  EXPECT_EQ(registry::DefaultStorePath(), "/tmp/xdg-test/orvane/registry.ini");
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    EXPECT_EQ(registry::DefaultStorePath(), std::filesystem::path(home) / ".config/orvane/registry.ini");
  }
  if (saved_xdg) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST(RememberedLanguage, IsKeptInTheKeyStore) {
  platform::TempFolder folder;
  const auto store = folder.path() / "config" / "orvane" / "registry.ini";
  EXPECT_EQ(registry::ReadRememberedLanguage(store), "Korean");  // nothing stored yet

  ASSERT_TRUE(registry::RememberLanguage(store, "korean"));
  const std::string remembered = registry::ReadRememberedLanguage(store);
  EXPECT_EQ(remembered, "korean");
  // The list holds the file's own spelling; the remembered name still selects it.
  EXPECT_EQ(platform::FindLanguage({"English", "Korean"}, remembered), 1u);
  EXPECT_EQ(platform::FindLanguage({"English"}, remembered), std::nullopt);

  ASSERT_TRUE(registry::RememberLanguage(store, "English"));
  EXPECT_EQ(registry::ReadRememberedLanguage(store), "English");
  ASSERT_TRUE(registry::RememberLanguage(store, ""));
  EXPECT_EQ(registry::ReadRememberedLanguage(store), "Korean");

  // A store that can't be written: not remembered, and no failure beyond that.
  const auto blocked = folder.path() / "file" / "registry.ini";
  // A plain file stands where the folder should be, so the store can be neither made nor read.
  testing_support::WriteFileBytes(folder.path() / "file", "");
  EXPECT_FALSE(registry::RememberLanguage(blocked, "English"));
  EXPECT_EQ(registry::ReadRememberedLanguage(blocked), "Korean");
}
