// orvane-sim as a program: first output lines, serving, clean exit with a dump.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "sim/simulator.h"
#include "sim_client.h"

// Launches the simulator executable as a child process and tests it from outside. Program owns the
// child and the read end of a pipe on its standard output. A test first reads the startup lines,
// terminal path before UDP address, because it needs them to connect its clients; it then
// exchanges messages and ends the child with a signal. Runs that end by themselves are only waited
// for. Stop and Wait both reap the child, so a test calls one of them, once.
extern char** environ;

namespace {

using namespace simtest;

class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    args.insert(args.begin(), ORVANE_SIM_EXE);
    std::vector<char*> argv;
    // These pointers refer into the strings of args, so the program name has to be inserted first
    // and args must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // On failure pid_ stays -1 and out_ null, so Line and Rest return empty strings and the
    // destructor does nothing.
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid_, ORVANE_SIM_EXE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its copy of the write end, or reads would never see end of file
    // after the child exits.
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  // Kills and reaps a child that is still running, for example when a failed ASSERT leaves the
  // test early.
  ~Program() {
    if (pid_ > 0) Stop(SIGKILL);
    if (out_) fclose(out_);
  }

  // Blocks until the child prints a line or closes its output. An empty result means either an
  // empty line or end of file.
  std::string Line() {
    char buf[256] = {};
    if (!out_ || !fgets(buf, sizeof buf, out_)) return {};
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  std::string Rest() {
    std::string all;
    for (int c; out_ && (c = fgetc(out_)) != EOF;) all += static_cast<char>(c);
    return all;
  }

  // Signals the program and returns its exit status (-1 if it did not exit normally).
  int Stop(int sig) {
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor does not signal or wait for it again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

std::string TempPath(const char* name) {
  // The process id keeps test runs at the same time from sharing a file.
  return std::string(::testing::TempDir()) + name + std::to_string(getpid());
}

TEST(Program, ServesPtyAndUdpAndDumpsMemoryOnSigterm) {
  const std::string dump = TempPath("sim_dump_");
  Program sim({"--pty", "--udp", "127.0.0.1:0", "--dump", dump});
  const std::string tty = sim.Line();
  const std::string udp = sim.Line();
  ASSERT_EQ(tty.rfind("/dev/", 0), 0u) << tty;
  ASSERT_EQ(udp.rfind("127.0.0.1:", 0), 0u) << udp;

  PtyClient serial(tty);
  ASSERT_TRUE(serial.Write({0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2}));
  const Bytes image = serial.Read(467);
  ASSERT_EQ(image.size(), 467u);
  EXPECT_EQ(Frame(Bytes(image.begin(), image.end() - 2)), image);

  UdpClient network(static_cast<std::uint16_t>(std::stoi(udp.substr(10))));
  // The 11-byte write acknowledgement plus 6 envelope bytes.
  EXPECT_EQ(network.Exchange(Dma(BlockWrite(0x10, {0x00}))).size(), 17u);

  // Stop returns after the child has exited, so the dump is complete before it is opened.
  EXPECT_EQ(sim.Stop(SIGTERM), 0);
  std::ifstream in(dump, std::ios::binary);
  const Bytes dumped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Bytes expected = sim::Simulator::FactoryMemory();
  // The write to address 0x10 lands at image offset 0.
  expected[0] = 0x00;
  EXPECT_EQ(dumped, expected);
  std::remove(dump.c_str());
}

TEST(Program, LoadsMemoryFromAFile) {
  const std::string file = TempPath("sim_load_");
  Bytes image(437);
  // Wraps at 256, for example 37 * 7 = 259 gives 3. Neighbouring bytes differ, so an image loaded
  // at a shifted offset would not match.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program starts.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 437);

  Program sim({"--udp", "127.0.0.1:0", "--load", file, "--connection-number", "11"});
  const std::string udp = sim.Line();
  ASSERT_EQ(udp.rfind("127.0.0.1:", 0), 0u) << udp;
  UdpClient network(static_cast<std::uint16_t>(std::stoi(udp.substr(10))));
  EXPECT_EQ(network.Exchange({0xF3, 0x13, 0x13, 0xF4}).at(2), 11);
  const Bytes reply = network.Exchange(Dma({0xF1, 0xDC, 0x02, 0x03, 0x61, 0xF2}));
  ASSERT_EQ(reply.size(), 473u);
  // The image starts after 4 envelope bytes and 28 frame bytes, and 32 + 437 = 469.
  EXPECT_EQ(Bytes(reply.begin() + 32, reply.begin() + 469), image);
  EXPECT_EQ(sim.Stop(SIGINT), 0);
  std::remove(file.c_str());
}

TEST(Program, HelpDocumentsTheTReplyAndFactoryValues) {
  Program sim({"--help"});
  // Read to the end before waiting: a child blocked on a full pipe would never exit.
  const std::string text = sim.Rest();
  EXPECT_EQ(sim.Wait(), 0);
  for (const char* needle : {"--pty", "--udp HOST:PORT", "F1 DC 02 54 <address u16> 05 00 <status>",
                             "192.168.0.200", "02:4F:52:10:20:30", "2.1.20.24", "--boot-nak"}) {
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}

// Damage the 7-bit checksum cannot see: bit 7 of the named image bytes flipped, the sum
// still right, in as many replies as asked, then the true image again.
TEST(Program, DamagesBit7OfImageBytesUnderAValidChecksum) {
  // Image offsets 4 and 5, damaged in the first two replies.
  Program sim({"--pty", "--damage-bit7", "4,5:2"});
  PtyClient client(sim.Line());
  const Bytes factory = sim::Simulator::FactoryMemory();
  constexpr std::size_t kImageStart = 28;  // header 4, version 4, addresses 20
  for (const bool damaged : {true, true, false}) {
    ASSERT_TRUE(client.Write(kReadAll));
    const Bytes reply = client.Read(467);
    ASSERT_EQ(reply.size(), 467u);
    // Flipping bit 7 changes the sum by 128, which vanishes in a seven-bit checksum, so the
    // recomputed frame still matches.
    EXPECT_EQ(reply, Frame(Bytes(reply.begin(), reply.end() - 2))) << "checksum";
    Bytes expected = factory;
    if (damaged) {
      expected[4] ^= 0x80;
      expected[5] ^= 0x80;
    }
    EXPECT_EQ(Bytes(reply.begin() + kImageStart, reply.begin() + kImageStart + 437), expected) << damaged;
  }
  EXPECT_EQ(sim.Stop(SIGINT), 0);
  // 437 is one past the last image offset, x is not a number, and a count of 0 is refused; each
  // ends the program with status 2.
  for (const char* bad : {"437", "4,x", "4:0"}) {
    Program refused({"--pty", "--damage-bit7", bad});
    EXPECT_EQ(refused.Wait(), 2) << bad;
  }
}

TEST(Program, RejectsUnknownOptions) {
  Program sim({"--pty", "--bogus"});
  EXPECT_EQ(sim.Wait(), 2);
}

}  // namespace
