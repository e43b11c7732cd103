// The firmware file: which files are firmware files, and how records are handed out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "firmware/CAtmegaFw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records of up to 0xFFFF payload bytes and the trailer, `total` bytes in all.
Bytes WellFormedFile(std::size_t total) {
  Bytes file;
  std::size_t left = total - 1;
  while (left > 0) {
    std::size_t m = std::min<std::size_t>(0xFFFF, left - 2);
    if (left - 2 - m == 1) --m;  // never leave a single byte: an empty record needs two
    file.push_back(static_cast<std::uint8_t>(m >> 8));
    file.push_back(static_cast<std::uint8_t>(m));
    file.resize(file.size() + m, 0x5A);
    left -= 2 + m;
  }
  file.push_back(0xDC);
  return file;
}

struct FileCase {
  const char* name;
  Bytes bytes;
  bool valid;
  std::uint32_t size;  // records' bytes when valid
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class FirmwareFileValidity : public ::testing::TestWithParam<FileCase> {};

TEST_P(FirmwareFileValidity, IsTakenOrRefusedAsAWhole) {
  const FileCase& c = GetParam();
  CAtmegaFw fw;
  EXPECT_EQ(fw.LoadBytes(c.bytes), c.valid);
  EXPECT_EQ(fw.IsLoaded(), c.valid);
  EXPECT_EQ(fw.Size(), c.valid ? c.size : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareFileValidity,
    ::testing::Values(FileCase{"TrailerOnly", {0xDC}, true, 0},
                      FileCase{"OneRecord", {0x00, 0x02, 0xAA, 0xBB, 0xDC}, true, 4},
                      FileCase{"RecordRunsPastTrailer", {0x00, 0x03, 0xAA, 0xBB, 0xDC}, false, 0},
                      // A second record would start at byte 3; its length bytes BB DC run far on.
                      FileCase{"SecondRecordFromTheTrailer", {0x00, 0x01, 0xAA, 0xBB, 0xDC}, false, 0},
                      FileCase{"EmptyRecordsAllowed", {0x00, 0x00, 0x00, 0x01, 0x55, 0xDC}, true, 5},
                      FileCase{"WrongTrailer", {0x00, 0x02, 0xAA, 0xBB, 0xDD}, false, 0},
                      FileCase{"Empty", {}, false, 0},
                      // The last length byte is the trailer itself: its record can't fit.
                      FileCase{"LengthByteIsTheTrailer", {0x00, 0xDC}, false, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FirmwareFile, HandsOutRecordsResendsAtMostFourTimesAndEndsPastTheLast) {
  CAtmegaFw fw;
  ASSERT_TRUE(fw.LoadBytes({0x00, 0x01, 0x11, 0x00, 0x02, 0x21, 0x22, 0xDC}));
  // The first call gives the first record whatever the flag.
  EXPECT_EQ(fw.NextRecord(true), 0);
  EXPECT_EQ(fw.Record().size(), 3u);
  for (int resend = 2; resend <= 4; ++resend) EXPECT_EQ(fw.NextRecord(true), 0) << resend;
  EXPECT_EQ(fw.NextRecord(true), CAtmegaFw::kTooManyResends);

  // Moving on resets the count: the next record gets its own four resends.
  ASSERT_TRUE(fw.LoadBytes({0x00, 0x01, 0x11, 0x00, 0x02, 0x21, 0x22, 0xDC}));
  EXPECT_EQ(fw.NextRecord(false), 0);
  EXPECT_EQ(fw.NextRecord(true), 0);
  EXPECT_EQ(fw.NextRecord(false), 3);
  EXPECT_EQ(fw.Record().size(), 4u);
  EXPECT_EQ(fw.Record()[3], 0x22);
  for (int resend = 1; resend <= 4; ++resend) EXPECT_EQ(fw.NextRecord(true), 3) << resend;
  EXPECT_EQ(fw.NextRecord(true), CAtmegaFw::kTooManyResends);

  ASSERT_TRUE(fw.LoadBytes({0x00, 0x01, 0x11, 0xDC}));
  EXPECT_EQ(fw.NextRecord(false), 0);
  EXPECT_EQ(fw.NextRecord(false), 3);  // == Size(): nothing left
  // A resend past the end gives no record either (and reads nothing past the data).
  EXPECT_GE(fw.NextRecord(true), 3);
  EXPECT_TRUE(fw.Record().empty());
}

TEST(FirmwareFile, TrailerOnlyHasNothingToSend) {
  CAtmegaFw fw;
  ASSERT_TRUE(fw.LoadBytes({0xDC}));
  EXPECT_EQ(fw.NextRecord(false), 0);
  EXPECT_EQ(fw.Size(), 0u);
  EXPECT_TRUE(fw.Record().empty());
}

TEST(FirmwareFile, LoadsFromDiskAndRefusesWhatIsNoFirmwareFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("orvane_fw_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return dir / name;
  };
  CAtmegaFw fw;
  EXPECT_TRUE(fw.Load(write("good.bin", {0x00, 0x02, 0xAA, 0xBB, 0xDC})));
  EXPECT_EQ(fw.Size(), 4u);
  // A failed load leaves nothing of the previous file.
  EXPECT_FALSE(fw.Load(dir / "missing.bin"));
  EXPECT_FALSE(fw.IsLoaded());
  EXPECT_FALSE(fw.Load(write("empty.bin", {})));
  EXPECT_FALSE(fw.Load(dir));
  EXPECT_FALSE(fw.Load({}));
  // A device is refused unread, and says why; a file that reads but is no firmware does not.
  std::error_code why;
  EXPECT_FALSE(fw.Load("/dev/zero", &why));
  EXPECT_EQ(why, std::errc::invalid_argument);
  EXPECT_FALSE(fw.Load(dir / "empty.bin", &why));
  EXPECT_FALSE(why);

  // Size alone decides at 1 MiB: both files are well formed.
  EXPECT_TRUE(fw.Load(write("max.bin", WellFormedFile(CAtmegaFw::kMaxFileSize))));
  EXPECT_FALSE(fw.Load(write("over.bin", WellFormedFile(CAtmegaFw::kMaxFileSize + 1))));
  std::filesystem::remove_all(dir);
}

}  // namespace
