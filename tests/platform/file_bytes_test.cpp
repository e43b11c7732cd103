#include "platform/file_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/temp_folder.h"
#include "support/file_size_limit.h"

TEST(FileBytes, RegularFilesFoldersAndDevices) {
  platform::TempFolder folder;
  const auto file = folder.path() / "a.json";
  std::ofstream(file) << "{}";
  std::error_code error;
  EXPECT_EQ(platform::ReadFileBytes(file, 100, error), "{}");
  EXPECT_FALSE(platform::ReadFileBytes(file, 1, error));
  EXPECT_EQ(error, std::errc::file_too_large);
  EXPECT_FALSE(platform::ReadFileBytes(folder.path(), 100, error));
  EXPECT_EQ(error, std::errc::is_a_directory);
  // A device never ends (or changes something when read): refused without a read.
  EXPECT_FALSE(platform::ReadFileBytes("/dev/zero", 100, error));
  EXPECT_EQ(error, std::errc::invalid_argument);
  EXPECT_FALSE(platform::ReadFileBytes(folder.path() / "missing", 100, error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(FileBytes, AFifoNeverHoldsTheOpen) {
  platform::TempFolder folder;
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::error_code error;
  // No writer: empty at once, where a plain open would wait for one for ever.
  EXPECT_EQ(platform::ReadFileBytes(fifo, 100, error), "");
  EXPECT_FALSE(error);

  // A writer that has written and gone: its bytes.
  const int writer_read_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "abc", 3), 3);
  ::close(writer);
  EXPECT_EQ(platform::ReadFileBytes(fifo, 100, error), "abc");
  ::close(writer_read_end);
}

TEST(FileBytes, TheUserEndsAWaitForAPipe) {
  platform::TempFolder folder;
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A writer that never writes: the read waits until the interrupt descriptor is readable.
  const int keep_open = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  int interrupt[2];
  ASSERT_EQ(::pipe(interrupt), 0);
  ASSERT_EQ(::write(interrupt[1], "x", 1), 1);  // Ctrl-C already pressed
  platform::SetReadInterruptFd(interrupt[0]);
  std::error_code error;
  EXPECT_FALSE(platform::ReadFileBytes(fifo, 100, error));
  EXPECT_EQ(error, std::errc::interrupted);
  platform::SetReadInterruptFd(-1);
  for (int fd : {interrupt[0], interrupt[1], writer, keep_open}) ::close(fd);
}

TEST(FileBytes, DashIsStandardInput) {
  platform::TempFolder folder;
  const auto file = folder.path() / "in.txt";
  std::ofstream(file) << "from stdin";
  const int result = testing_support::WithFileSizeLimit(RLIM_INFINITY, [&] {
    if (std::freopen(file.c_str(), "r", stdin) == nullptr) return 254;
    std::error_code error;
    return platform::ReadFileBytes("-", 100, error) == "from stdin" ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}
