// Symbolic links and names that are not files, for the writer and the reader alike: a
// link someone else left in a shared folder is never followed.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "platform/file_refusal.h"
#include "platform/temp_folder.h"
#include "support/file_size_limit.h"

namespace {

namespace fs = std::filesystem;
using Link = platform::WrittenFile::Link;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct stat Lstat(const fs::path& name) {
  struct stat info {};
  ::lstat(name.c_str(), &info);
  return info;
}

// Another user's ids, for tests that run as root.
struct Nobody {
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<Nobody> FindNobody() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* user = ::getpwnam("nobody");
  if (user == nullptr) return std::nullopt;
  return Nobody{user->pw_uid, user->pw_gid};
}

// A private folder holding the file a link points at, and a folder for the link.
class LinkFolders {
 public:
  LinkFolders() {
    fs::create_directory(private_folder());
    fs::create_directory(link_folder());
    std::ofstream(target()) << kTargetBytes;
    fs::permissions(target(), fs::perms(0600));
  }
  fs::path private_folder() const { return temp_.path() / "private"; }
  fs::path link_folder() const { return temp_.path() / "shared"; }
  fs::path target() const { return private_folder() / "secret"; }
  fs::path link() const { return link_folder() / "room.json"; }

  static constexpr const char* kTargetBytes = "root's own file";

 private:
  platform::TempFolder temp_;
};

}  // namespace

// Whether a link is followed, as the kernel's protected_symlinks rule decides, for the
// writer and the reader both.
TEST(SymlinkFiles, AnotherUsersLinkInASharedFolderIsNeverFollowed) {
  const std::optional<Nobody> nobody = FindNobody();
  if (!nobody) GTEST_SKIP() << "needs root and a user 'nobody' to own the link";
  struct Case {
    const char* name;
    mode_t folder_mode;
    bool folder_owned_by_nobody;
    bool followed;
  };
  const Case cases[] = {
      {"sticky folder others may write", 01777, false, false},
      {"private folder", 0755, false, true},
      {"folder others may write, not sticky", 0777, false, true},
      {"shared folder of the link's owner", 01777, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFolders folders;
    fs::create_symlink(folders.target(), folders.link());
    ASSERT_EQ(::lchown(folders.link().c_str(), nobody->uid, nobody->gid), 0);
    if (c.folder_owned_by_nobody) {
      ASSERT_EQ(::chown(folders.link_folder().c_str(), nobody->uid, nobody->gid), 0);
    }
    ASSERT_EQ(::chmod(folders.link_folder().c_str(), c.folder_mode), 0);

    std::error_code error;
    const std::optional<std::string> read = platform::ReadFileBytes(folders.link(), 100, error);
    platform::WrittenFile written;
    ASSERT_FALSE(platform::WriteFileAtomically(folders.link(), "configuration", &written));
    if (c.followed) {
      EXPECT_EQ(read, LinkFolders::kTargetBytes);
      EXPECT_EQ(written.link, Link::kFollowed);
      EXPECT_EQ(Contents(folders.target()), "configuration");
      EXPECT_TRUE(fs::is_symlink(folders.link()));
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, platform::FileRefusal::kLinkNotFollowed);
      EXPECT_EQ(written.link, Link::kReplacedForeign);
      EXPECT_EQ(Contents(folders.target()), LinkFolders::kTargetBytes);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folders.link())));
      EXPECT_EQ(Contents(folders.link()), "configuration");
      EXPECT_EQ(Lstat(folders.link()).st_uid, 0u);  // the planted link's owner gets nothing
      EXPECT_EQ(platform::WrittenFileText(written),
                "replaced the symbolic link " + folders.link().string() +
                    " with a regular file: another user's link in a shared folder is not followed");
    }
  }
}

// The caller's own links are followed wherever they are, to the end of a chain; one that
// names no file is replaced, and each is told.
TEST(SymlinkFiles, TheCallersOwnLinksAreFollowed) {
  LinkFolders folders;
  ASSERT_EQ(::chmod(folders.link_folder().c_str(), 01777), 0);
  const fs::path second = folders.link_folder() / "second";
  fs::create_symlink(folders.target(), second);
  fs::create_symlink("second", folders.link());  // relative to the link's folder

  std::error_code error;
  EXPECT_EQ(platform::ReadFileBytes(folders.link(), 100, error), LinkFolders::kTargetBytes);
  platform::WrittenFile written;
  ASSERT_FALSE(platform::WriteFileAtomically(folders.link(), "configuration", &written));
  EXPECT_EQ(Contents(folders.target()), "configuration");
  EXPECT_TRUE(fs::is_symlink(folders.link()));
  EXPECT_TRUE(fs::is_symlink(second));
  EXPECT_EQ(Lstat(folders.target()).st_mode & 07777, 0600u);
  EXPECT_EQ(platform::WrittenFileText(written),
            "wrote " + folders.target().string() + " through the symbolic link " + folders.link().string());

  const fs::path dangling = folders.link_folder() / "dangling";
  fs::create_symlink(folders.private_folder() / "missing", dangling);
  ASSERT_FALSE(platform::WriteFileAtomically(dangling, "new", &written));
  EXPECT_EQ(written.link, Link::kReplacedDangling);
  EXPECT_EQ(Contents(dangling), "new");
  EXPECT_FALSE(fs::exists(folders.private_folder() / "missing"));

  ASSERT_FALSE(platform::WriteFileAtomically(folders.private_folder() / "plain", "x", &written));
  EXPECT_EQ(written.link, Link::kNone);
  EXPECT_EQ(platform::WrittenFileText(written), "");
}

// A replaced file keeps its owner, group and permissions; a user who may not give a file
// away still keeps the permissions and writes the file.
TEST(SymlinkFiles, AReplacedFileKeepsItsOwnerAndMode) {
  const std::optional<Nobody> nobody = FindNobody();
  if (!nobody) GTEST_SKIP() << "needs root and a user 'nobody' to own the file";
  platform::TempFolder temp;
  const fs::path file = temp.path() / "room.json";
  std::ofstream(file) << "old";
  ASSERT_EQ(::chown(file.c_str(), nobody->uid, nobody->gid), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_FALSE(platform::WriteFileAtomically(file, "new"));
  const struct stat kept = Lstat(file);
  EXPECT_EQ(kept.st_uid, nobody->uid);
  EXPECT_EQ(kept.st_gid, nobody->gid);
  EXPECT_EQ(kept.st_mode & 07777, 0640u);

  // As nobody, over root's file in a folder nobody may write: chown is refused.
  const fs::path folder = temp.path() / "open";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const fs::path roots = folder / "roots.json";
  std::ofstream(roots) << "old";
  ASSERT_EQ(::chmod(roots.c_str(), 0604), 0);
  const int result = testing_support::WithFileSizeLimit(RLIM_INFINITY, [&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->gid) != 0 || ::setuid(nobody->uid) != 0) return 254;
    return platform::WriteFileAtomically(roots, "new").value();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Contents(roots), "new");
  EXPECT_EQ(Lstat(roots).st_uid, nobody->uid);
  EXPECT_EQ(Lstat(roots).st_mode & 07777, 0604u);
}

// Nothing but a regular file is written over, and the refusal says what the name is.
TEST(SymlinkFiles, NamesThatAreNoFileAreRefusedByName) {
  platform::TempFolder temp;
  const fs::path fifo = temp.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    fs::path name;
    const char* what;
  };
  const Case cases[] = {
      {"/dev/null", "a device"},
      {temp.path(), "a folder"},
      {fifo, "a pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const struct stat before = Lstat(c.name);
    const std::error_code error = platform::WriteFileAtomically(c.name, "configuration");
    EXPECT_EQ(platform::NotWrittenText(c.name.string(), error),
              c.name.string() + " is " + c.what + ", not a file; nothing written");
    EXPECT_EQ(Lstat(c.name).st_mode, before.st_mode);
    EXPECT_EQ(Lstat(c.name).st_ino, before.st_ino);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), {}), 1);  // no temporary file
  EXPECT_EQ(platform::NotWrittenText("room.json", std::make_error_code(std::errc::permission_denied)),
            "room.json: not written (Permission denied)");
}
