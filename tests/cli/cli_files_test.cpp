// orvane and the files it reads and writes: a full disk, standard output that can't be
// written, backups proven before anything is erased, "-", FIFOs and devices.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <thread>

#include <QFile>

#include "cli_fixture.h"
#include "sim/sim_types.h"

namespace clitest {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t FilesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

std::size_t FilesBelow(const std::string& folder) {
  std::size_t files = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
    files += entry.is_regular_file() ? 1 : 0;
  return files;
}

class CliFilesTest : public CliTest {
 protected:
  // A disk with room for 1 KB more: every configuration file is larger.
  RunOptions FullDisk() const {
    RunOptions options = Env();
    options.file_size_limit = 1024;
    return options;
  }
};

TEST_F(CliFilesTest, AFullDiskKeepsTheOldFileAndSaysSo) {
  ASSERT_EQ(Orvane({"backup", Path("old.json")}).status, 0);
  const std::string old = ReadText(Path("old.json"));
  ASSERT_GT(old.size(), 1024u);

  const Result backup = RunOrvane({"backup", Path("old.json")}, FullDisk());
  EXPECT_EQ(backup.status, 1) << backup.err;
  EXPECT_NE(backup.err.find("old.json: not written (File too large)"), std::string::npos) << backup.err;
  EXPECT_EQ(backup.out.find("saved"), std::string::npos) << backup.out;

  const Result set = RunOrvane({"set", "--file", Path("old.json"), "projector.name=Full"}, FullDisk());
  EXPECT_EQ(set.status, 1) << set.err;
  EXPECT_NE(set.err.find("not written"), std::string::npos) << set.err;

  EXPECT_EQ(ReadText(Path("old.json")), old);
  EXPECT_EQ(FilesIn(folder_), 1u);  // no temporary file left
}

// The automatic backup comes before a factory reset: when it can't be written and read
// back, nothing is changed, unless the user says to go on without one.
TEST_F(CliFilesTest, NoResetWithoutAProvenBackup) {
  SetSimValue("projector.name", "Keep me");
  const sim::Bytes before = sim_.Memory();
  const Result full = RunOrvane({"factory-reset", "--yes"}, FullDisk());
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_NE(full.err.find("nothing was changed"), std::string::npos) << full.err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kFactoryReset), 0);
  EXPECT_EQ(sim_.Memory(), before);

  // Reads of the controller that never agree (after the search's own): no backup, no reset.
  sim_.SetDamagedBit7({{4}, 1, 1});
  sim_.SetDamagedReadAll(2);
  const Result damaged = Orvane({"factory-reset", "--yes"});
  EXPECT_EQ(damaged.status, 1) << damaged.err;
  EXPECT_NE(damaged.err.find("three different configurations"), std::string::npos) << damaged.err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kFactoryReset), 0);
  EXPECT_EQ(FilesBelow(folder_ + "/data"), 0u);

  const Result anyway = RunOrvane({"factory-reset", "--yes", "--no-backup"}, FullDisk());
  EXPECT_EQ(anyway.status, 0) << anyway.err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kFactoryReset), 1);
  EXPECT_NE(SimValue("projector.name"), "Keep me");
}

TEST_F(CliFilesTest, ABackupIsOfTwoReadsThatAgree) {
  sim_.SetDamagedBit7({{4}, 1, 1});  // the search's read is good, then none agree
  sim_.SetDamagedReadAll(2);
  const Result run = Orvane({"backup", Path("room.json")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("three different configurations"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("room.json")));
  // Undamaged, the two reads agree.
  EXPECT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
}

// A result that can't be written is a failure: a script must not read "no differences".
TEST_F(CliFilesTest, StandardOutputThatCannotBeWrittenFails) {
  ASSERT_EQ(Orvane({"backup", Path("a.json")}).status, 0);
  Write("p.json", R"({"format":"orvane-configuration","version":1,"settings":{"projector.name":"X"}})");
  const std::vector<std::vector<std::string>> commands = {
      {"read"},
      {"read", "--json"},
      {"read", "--file", Path("a.json")},
      {"diff", Path("a.json"), Path("p.json")},
      {"backup", "-"},
      {"--help"},
  };
  for (const auto& args : commands) {
    RunOptions full = Env();
    full.out_file = "/dev/full";
    const Result run = RunOrvane(args, full);
    EXPECT_EQ(run.status, 1) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("not written (No space left on device)"), std::string::npos) << args[0] << ": " << run.err;
  }
}

TEST_F(CliFilesTest, DashIsStandardInputAndOutput) {
  const Result saved = Orvane({"backup", "-"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out.rfind("{", 0), 0u) << saved.out;
  Write("saved.json", saved.out);

  SetSimValue("projector.name", "Changed");
  RunOptions in = Env();
  in.in_file = Path("saved.json");
  const Result diff = RunOrvane({"diff", "-"}, in);
  ASSERT_EQ(diff.status, 0) << diff.err;
  EXPECT_NE(diff.out.find("projector.name: Changed -> "), std::string::npos) << diff.out;
  const Result restore = RunOrvane({"restore", "-"}, in);
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_NE(SimValue("projector.name"), "Changed");
  const Result read = RunOrvane({"read", "--file", "-"}, in);
  EXPECT_EQ(read.status, 0) << read.err;

  const Result exported = Orvane({"projector", "export", "-"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out.rfind("[PROJECTOR]", 0), 0u) << exported.out;
}

TEST_F(CliFilesTest, FifosAndDevicesNeverHang) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  RunOptions quick = Env();
  quick.deadline = std::chrono::seconds(10);
  // No writer: read as empty, so not a configuration file; the open does not wait.
  const Result fifo = RunOrvane({"read", "--file", Path("fifo")}, quick);
  EXPECT_EQ(fifo.status, 3) << fifo.err;
  EXPECT_NE(fifo.err.find("not a JSON file"), std::string::npos) << fifo.err;
  const Result device = RunOrvane({"read", "--file", "/dev/zero"}, quick);
  EXPECT_EQ(device.status, 3) << device.err;
  EXPECT_NE(device.err.find("/dev/zero: cannot be read (not a regular file)"), std::string::npos) << device.err;
}

// Every file the tool loads is read from a FIFO as from a file: with a writer, its bytes;
// without one it is empty at once and refused as not that kind of file.
TEST_F(CliFilesTest, EveryLoaderReadsAFifoAndRefusesAnEmptyOne) {
  ASSERT_EQ(Orvane({"backup", Path("room.json")}).status, 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;  // the FIFO goes last
    std::string bytes;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"configuration", {"read", "--file"}, ReadText(Path("room.json")), "not a JSON file"},
      {"protocol file", {"projector", "import"}, "[PROJECTOR]\nPOWER_ON=A0 01\n", "not a protocol file"},
      {"firmware", {"flash"}, std::string("\x00\x02\x01\x02\xDC", 5), "not a firmware file"},
  };
  RunOptions quick = Env();
  quick.deadline = std::chrono::seconds(20);
  for (const Case& c : cases) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> args = c.args;
    args.push_back(fifo);
    const Result empty = RunOrvane(args, quick);
    EXPECT_EQ(empty.status, 3) << c.what << ": " << empty.err;
    EXPECT_NE(empty.err.find(c.refusal), std::string::npos) << c.what << ": " << empty.err;

    // A writer that wrote the whole file and went; a reader of ours keeps the bytes alive.
    const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    ::close(writer);
    const Result full = RunOrvane(args, quick);
    EXPECT_EQ(full.status, 0) << c.what << ": " << full.err;
    ::close(keep);
    std::filesystem::remove(fifo);
  }
  EXPECT_EQ(sim_.GetStats().boot_records.size(), 1u);
  const Result device = RunOrvane({"flash", "/dev/zero"}, quick);
  EXPECT_EQ(device.status, 3) << device.err;
  EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;
}

// Control characters are refused by name, so `orvane read` never prints a forged line.
TEST_F(CliFilesTest, TextSettingsRefuseControlCharacters) {
  const Result run = Orvane({"set", "web.host=evil\nweb.enabled=false"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("web.host: the text holds a control character"), std::string::npos) << run.err;
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kBlockWrite), 0);
  const Result read = Orvane({"read"});
  EXPECT_EQ(read.out.find("evil"), std::string::npos);

  // Nor does a configuration file bring one in.
  Write("p.json", R"({"format":"orvane-configuration","version":1,"settings":{"projector.name":"a\u0009b"}})");
  const Result restore = Orvane({"restore", Path("p.json")});
  EXPECT_EQ(restore.status, 3) << restore.err;
  EXPECT_NE(restore.err.find("projector.name: the text holds a control character"), std::string::npos) << restore.err;
}

// Ctrl-C or SIGTERM ends a wait for a FIFO's writer that never writes, in every loader,
// with the shell's status for the signal (not the status of a file that can't be read).
TEST_F(CliFilesTest, ASignalEndsAWaitForAFifo) {
  const std::string fifo = Path("slow-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that stays and never writes.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const struct {
    std::vector<std::string> args;
    int signal_number;
  } cases[] = {
      {{"read", "--file", fifo}, SIGINT},
      {{"read", "--file", fifo}, SIGTERM},
      {{"restore", fifo}, SIGINT},
      {{"projector", "import", fifo}, SIGINT},
      {{"flash", fifo}, SIGINT},
  };
  for (const auto& c : cases) {
    RunOptions options = Env();
    options.deadline = std::chrono::seconds(20);
    bool reading = false;
    options.on_start = [&](pid_t pid) {
      // Signalled once the tool has the FIFO open, so the signal meets the wait.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!reading && std::chrono::steady_clock::now() < until) {
        std::error_code ignored;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored))
          reading = reading || std::filesystem::read_symlink(fd.path(), ignored) == fifo;
        if (!reading) std::this_thread::yield();
      }
      ::kill(pid, c.signal_number);
    };
    const Result run = RunOrvane(c.args, options);
    EXPECT_TRUE(reading) << c.args[0];
    EXPECT_EQ(run.status, 128 + c.signal_number) << c.args[0] << ": " << run.err;
    EXPECT_LT(run.took, std::chrono::seconds(10));
    EXPECT_NE(run.err.find("Interrupted"), std::string::npos) << run.err;
  }
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kBlockWrite), 0);
  EXPECT_EQ(sim_.GetStats().Count(sim::Request::kBootStart), 0);
  ::close(writer);
}

// A broken file is named once in its message, not once by each layer.
TEST_F(CliFilesTest, MessagesNameTheFileOnce) {
  Write("trunc.json", R"({"format": "orvane-configuration", )");
  const Result run = Orvane({"read", "--file", Path("trunc.json")});
  EXPECT_EQ(run.status, 3);
  const std::string::size_type first = run.err.find("trunc.json");
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("trunc.json", first + 1), std::string::npos) << run.err;
}

// A backup never goes where someone else's link points, and a device is refused by name.
TEST_F(CliFilesTest, ABackupReplacesAnotherUsersLinkAndRefusesADevice) {
  const Result device = Orvane({"backup", "/dev/null"});
  EXPECT_EQ(device.status, 1) << device.err;
  EXPECT_NE(device.err.find("/dev/null is a device, not a file; nothing written"), std::string::npos) << device.err;
  EXPECT_EQ(device.out.find("saved"), std::string::npos) << device.out;

  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and a user 'nobody' to own the link";
  Write("secret", "root's own file");
  const std::string shared = Path("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string link = shared + "/room.json";
  std::filesystem::create_symlink(Path("secret"), link);
  ASSERT_EQ(::lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

  const Result backup = Orvane({"backup", link});
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_NE(backup.err.find("replaced the symbolic link " + link + " with a regular file"), std::string::npos)
      << backup.err;
  EXPECT_EQ(ReadText(Path("secret")), "root's own file");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(link)));
  EXPECT_EQ(Orvane({"read", "--file", link}).status, 0);
}

}  // namespace
}  // namespace clitest
