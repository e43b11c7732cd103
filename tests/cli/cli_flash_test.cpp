// orvane flash against the simulated boot loader: the upload, its refusals, silence, and
// Ctrl-C in the middle.
#include <signal.h>

#include "cli_fixture.h"

namespace clitest {
namespace {

using sim::Request;

// Records of `size` payload bytes, each a big-endian length and the payload, then 0xDC.
std::string FirmwareFile(int records, int size) {
  std::string bytes;
  for (int r = 0; r < records; ++r) {
    bytes += static_cast<char>(size >> 8);
    bytes += static_cast<char>(size & 0xFF);
    bytes += std::string(static_cast<std::size_t>(size), static_cast<char>(r));
  }
  return bytes + '\xDC';
}

TEST_F(CliTest, FlashUploadsEveryRecordAfterABackup) {
  Write("fw.bin", FirmwareFile(12, 100));
  const Result run = Orvane({"flash", Path("fw.bin"), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const sim::Stats stats = sim_.GetStats();
  ASSERT_EQ(stats.boot_records.size(), 12u);
  for (const sim::BootRecord& record : stats.boot_records) EXPECT_EQ(record.bytes.size(), 102u);
  EXPECT_EQ(stats.boot_records[11].bytes[2], 11);
  EXPECT_EQ(run.Json()["result"].toString(), "completed");
  EXPECT_NE(run.err.find("automatic backup: " + folder_ + "/data/orvane/backups/"), std::string::npos) << run.err;
}

TEST_F(CliTest, FlashRefusals) {
  Write("fw.bin", FirmwareFile(2, 10));
  Write("bad.bin", "not firmware");
  EXPECT_EQ(Orvane({"flash", Path("bad.bin")}).status, 3);
  EXPECT_EQ(Orvane({"--host", udp_, "flash", Path("fw.bin")}).status, 2);
  EXPECT_EQ(Orvane({"flash", "--force", Path("fw.bin")}).status, 2);  // --force needs --port
  EXPECT_EQ(sim_.GetStats().Count(Request::kBootStart), 0);

  // A record the boot loader refuses again and again stops the upload.
  sim_.SetBootNak(1, 10);
  const Result refused = Orvane({"flash", Path("fw.bin")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("boot loader"), std::string::npos) << refused.err;
}

TEST_F(CliTest, FlashForceReachesAControllerLeftInItsBootLoader) {
  Write("fw.bin", FirmwareFile(3, 16));
  sim_.SetBootSilentFrom(2);  // stops answering: the watchdog ends the upload
  const Result silent = Orvane({"flash", Path("fw.bin")});
  EXPECT_EQ(silent.status, 1);
  EXPECT_NE(silent.err.find("flash --force"), std::string::npos) << silent.err;

  sim_.SetBootSilentFrom(-1);
  const int reads = sim_.GetStats().Count(Request::kReadAll);
  const Result forced = Orvane({"--port", pty_, "flash", "--force", Path("fw.bin")});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(sim_.GetStats().Count(Request::kReadAll), reads);  // nothing was read first
}

// Stops an upload with `signal_number` once it is under way: the shell's status, the
// reason, and the command that finishes the job.
void ExpectSignalStopsUpload(CliTest& test, int signal_number, int status, const std::string& said) {
  test.Write("fw.bin", FirmwareFile(200, 200));
  test.sim_.SetBaudRate(9600);  // about 40 s for the whole file
  RunOptions options = test.Env();
  options.when_err_has = "flash: 10%";
  options.on_err = [signal_number](pid_t pid) { kill(pid, signal_number); };
  const Result run = RunOrvane({"flash", test.Path("fw.bin")}, options);
  EXPECT_EQ(run.status, status);
  EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("flash --force " + test.Path("fw.bin")), std::string::npos) << run.err;
  EXPECT_LT(test.sim_.GetStats().boot_records.size(), 100u);
}

TEST_F(CliTest, CtrlCStopsAnUploadAndTellsTheForceCommand) {
  ExpectSignalStopsUpload(*this, SIGINT, 130, "upload stopped by Ctrl-C");
}

TEST_F(CliTest, HangUpStopsAnUploadAsCtrlCDoes) {
  ExpectSignalStopsUpload(*this, SIGHUP, 129, "upload stopped by SIGHUP");
}

}  // namespace
}  // namespace clitest
