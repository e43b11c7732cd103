/*
 * Replaces files through WriteFileAtomically and IniFile::Save in a temporary folder and looks at
 * what is on disk after success and after failure. Failures are forced by a file size limit or by
 * /dev/full, and leave the helper as plain error numbers, with 0 for success. Counting the
 * folder's entries is what shows a forgotten temporary file.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ini_file.h"
#include "platform/temp_folder.h"
#include "support/file_size_limit.h"

namespace {

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The braces make the end iterator. Links and leftover temporary files count as entries, files in
// subfolders do not.
std::size_t EntryCount(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

const std::string kOld = "[S]\nold=contents that must survive\n";

}  // namespace

TEST(AtomicFile, ReplacesWholeKeepsPermissionsAndFollowsALink) {
  platform::TempFolder folder;
  const auto real = folder.path() / "real.txt";
  const auto link = folder.path() / "link.txt";
  std::ofstream(real) << kOld;
  std::filesystem::permissions(real, std::filesystem::perms(0640));
  std::filesystem::create_symlink(real, link);

  EXPECT_FALSE(platform::WriteFileAtomically(link, "new"));
  EXPECT_EQ(ReadBytes(real), "new");
  // Renaming a new file onto the link's own path would have turned the link into a regular file
  // and left real.txt old.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(EntryCount(folder.path()), 2u);

  // A missing folder is an error.
  EXPECT_EQ(platform::WriteFileAtomically(folder.path() / "no" / "x.txt", "x"), std::errc::no_such_file_or_directory);
}

// A full disk: each way of writing reports the failure, leaves the old file byte for
// byte and no temporary file behind.
TEST(AtomicFile, AFullDiskKeepsTheOldFileAndTells) {
  const std::string big(64 * 1024, 'x');
  struct Case {
    const char* name;
    int (*write)(const std::filesystem::path&, const std::string&);
  };
  const Case cases[] = {
      {"atomic writer",
       [](const std::filesystem::path& file, const std::string& bytes) {
         return platform::WriteFileAtomically(file, bytes).value();
       }},
      {"INI file",
       [](const std::filesystem::path& file, const std::string& bytes) {
         platform::IniFile ini;
         ini.Set("S", "big", bytes);
         std::error_code error;
         const bool saved = ini.Save(file, error);
         return saved ? 0 : error.value();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TempFolder folder;
    const auto file = folder.path() / "kept.ini";
    std::ofstream(file) << kOld;
    // 64 KiB cannot go through a limit of 4096 bytes. The limit reports EFBIG where a full disk
    // would report ENOSPC.
    const int result = testing_support::WithFileSizeLimit(4096, [&] { return c.write(file, big); });
    EXPECT_EQ(result, EFBIG);
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(EntryCount(folder.path()), 1u);
    // Within the limit the same write goes through.
    EXPECT_EQ(testing_support::WithFileSizeLimit(1 << 20, [&] { return c.write(file, big); }), 0);
    // Searched for, not compared, since the INI file also holds the section and the key around the
    // value.
    EXPECT_NE(ReadBytes(file).find(big), std::string::npos);
  }
}

TEST(AtomicFile, StandardOutputFailuresAreErrors) {
  // Standard output on /dev/full, as `orvane read > /dev/full` gives it.
  const int result = testing_support::WithFileSizeLimit(RLIM_INFINITY, [] {
    std::FILE* full = std::freopen("/dev/full", "w", stdout);
    // 254 marks a failed reopening, so that it cannot pass for the expected ENOSPC.
    if (full == nullptr) return 254;
    // Nine bytes fit in a stdio buffer, so the failure shows only if the text is pushed out to the
    // device before the result is given.
    return platform::WriteStandardOutput("settings\n").value();
  });
  EXPECT_EQ(result, ENOSPC);
  EXPECT_EQ(platform::NotWrittenText(std::make_error_code(std::errc::no_space_on_device)),
            "not written (No space left on device)");
}
