// The upload steps without a port: what goes on the line for each boot-loader byte, and
// every way an upload ends.
#include <gtest/gtest.h>

#include "firmware/firmware_upload.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using firmware::UploadState;

const Bytes kStart{0xFE, 0xC0, 0x40, 0xFD};
// Each record starts with its payload length in two bytes, high byte first: 00 02 is followed by
// B1 B2. The third has no payload, but its two length bytes must still be sent.
const Bytes kR1{0x00, 0x01, 0xA1};
const Bytes kR2{0x00, 0x02, 0xB1, 0xB2};
const Bytes kR3{0x00, 0x00};

// A file of three records and a line that keeps every write; `refuse_from` makes the
// write of that number (0-based) and all later ones take nothing.
struct Line {
  // The default of -1 refuses nothing.
  explicit Line(int refuse_from = -1) : refuse_from_(refuse_from) {
    Bytes file;
    for (const Bytes* r : {&kR1, &kR2, &kR3}) file.insert(file.end(), r->begin(), r->end());
    file.push_back(0xDC);
    EXPECT_TRUE(fw.LoadBytes(file));
  }
  // The writer keeps a pointer to this Line, so the Line must stay in place and outlive the upload
  // that uses it.
  firmware::ByteWriter Writer() {
    return [this](const std::uint8_t* p, std::uint32_t n) -> std::uint32_t {
      // A refused write isn't stored, so the count stops growing and later writes are refused too.
      if (refuse_from_ >= 0 && static_cast<int>(writes.size()) >= refuse_from_) return 0;
      writes.emplace_back(p, p + n);
      return n;
    };
  }
  CAtmegaFw fw;
  std::vector<Bytes> writes;
  int refuse_from_;
};

// One exchange: the bytes the boot loader answers with, and what must follow. A resent record is
// listed again for each time it is written.
struct ExchangeCase {
  const char* name;
  Bytes answers;
  std::vector<Bytes> records;  // written after the start command
  UploadState end;
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

class UploadExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(UploadExchange, WritesOneRecordPerAnswerAndEndsAsTheAnswersSay) {
  const ExchangeCase& c = GetParam();
  Line line;
  firmware::FirmwareUpload upload(line.fw, line.Writer());
  ASSERT_EQ(upload.Start(), UploadState::kRunning);
  UploadState state = UploadState::kRunning;
  // Just the state after the last answer is kept, so a case that ended too early shows up through
  // its missing writes.
  for (std::uint8_t answer : c.answers) state = upload.OnByte(answer);
  EXPECT_EQ(state, c.end);
  std::vector<Bytes> expected{kStart};
  expected.insert(expected.end(), c.records.begin(), c.records.end());
  // Compares the complete traffic, so an extra, missing or reordered write fails as well.
  EXPECT_EQ(line.writes, expected);
  // Bytes after the end change nothing.
  upload.OnByte(0x11);
  EXPECT_EQ(line.writes.size(), expected.size());
}

// Three records take four good answers, since the last one finds nothing left to send. In
// FifthRefusalStops the second 11 brings R2, four 15s bring it again, and the fifth ends the
// upload without a write: R2 is on the line five times.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadExchange,
    ::testing::Values(
        ExchangeCase{"AllAcknowledged", {0x11, 0x11, 0x11, 0x11}, {kR1, kR2, kR3}, UploadState::kCompleted},
        ExchangeCase{"OneRefusal", {0x11, 0x00, 0x11, 0x11, 0x11}, {kR1, kR1, kR2, kR3}, UploadState::kCompleted},
        // The first answer brings the first record whatever it is.
        ExchangeCase{"FirstAnswerAnyByte", {0x3F, 0x11, 0x11, 0x11}, {kR1, kR2, kR3}, UploadState::kCompleted},
        ExchangeCase{"FourRefusalsStillGoOn",
                     {0x11, 0x11, 0x15, 0x15, 0x15, 0x15, 0x11, 0x11},
                     {kR1, kR2, kR2, kR2, kR2, kR2, kR3},
                     UploadState::kCompleted},
        ExchangeCase{"FifthRefusalStops",
                     {0x11, 0x11, 0x15, 0x15, 0x15, 0x15, 0x15},
                     {kR1, kR2, kR2, kR2, kR2, kR2},
                     UploadState::kTooManyResends}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With no records the start command still goes out, and completion waits for an answer instead of
// coming from Start.
TEST(FirmwareUpload, TrailerOnlyFileCompletesOnTheFirstAnswer) {
  CAtmegaFw fw;
  ASSERT_TRUE(fw.LoadBytes({0xDC}));
  std::vector<Bytes> writes;
  firmware::FirmwareUpload upload(fw, [&](const std::uint8_t* p, std::uint32_t n) {
    writes.emplace_back(p, p + n);
    // Returning the full count tells the upload that everything was taken.
    return n;
  });
  ASSERT_EQ(upload.Start(), UploadState::kRunning);
  EXPECT_EQ(upload.OnByte(0x11), UploadState::kCompleted);
  EXPECT_EQ(writes, std::vector<Bytes>{kStart});
  EXPECT_FALSE(upload.Failed());
}

TEST(FirmwareUpload, WatchdogStopsOnTheFortyFirstQuietTickAndAnyByteRestartsIt) {
  Line line;
  firmware::FirmwareUpload upload(line.fw, line.Writer());
  ASSERT_EQ(upload.Start(), UploadState::kRunning);
  for (int tick = 1; tick <= firmware::kWatchdogLimit; ++tick) ASSERT_EQ(upload.OnWatchdogTick(), UploadState::kRunning);
  // Without this byte the next tick would already be one over the limit. It also sends the first
  // record, so the watchdog is tested in mid-upload too.
  upload.OnByte(0x11);
  for (int tick = 1; tick <= firmware::kWatchdogLimit; ++tick) ASSERT_EQ(upload.OnWatchdogTick(), UploadState::kRunning);
  EXPECT_EQ(upload.OnWatchdogTick(), UploadState::kSilent);
  EXPECT_TRUE(upload.Failed());
}

TEST(FirmwareUpload, ShortWritesAndStopsEndTheUploadAsFailures) {
  {
    Line line(0);  // the start command is not taken
    firmware::FirmwareUpload upload(line.fw, line.Writer());
    EXPECT_EQ(upload.Start(), UploadState::kStartNotWritten);
    // A late answer must not revive an upload that never started.
    EXPECT_EQ(upload.OnByte(0x11), UploadState::kStartNotWritten);
    EXPECT_TRUE(upload.Failed());
  }
  {
    // Writes count from 0: the start command is 0, the first record 1 and the second 2.
    Line line(2);  // the second record is not taken
    firmware::FirmwareUpload upload(line.fw, line.Writer());
    upload.Start();
    EXPECT_EQ(upload.OnByte(0x11), UploadState::kRunning);
    EXPECT_EQ(upload.OnByte(0x11), UploadState::kWriteFailed);
  }
  {
    Line line;
    firmware::FirmwareUpload upload(line.fw, line.Writer());
    upload.Start();
    // A deliberate stop has its own state but still counts as a failure.
    upload.Stop();
    EXPECT_EQ(upload.State(), UploadState::kStopped);
    EXPECT_TRUE(upload.Failed());
  }
}

TEST(FirmwareUpload, ProgressCountsFileBytesOnceAndLineBytesEveryTime) {
  Line line;
  firmware::FirmwareUpload upload(line.fw, line.Writer());
  upload.Start();
  upload.OnByte(0x11);
  upload.OnByte(0x00);  // R1 again
  upload.OnByte(0x11);
  const firmware::UploadProgress& p = upload.Progress();
  // The records' 3 + 4 + 2 bytes; the trailer is never sent and so isn't counted.
  EXPECT_EQ(p.total, 9u);
  // Where the second record, the latest one written, begins in the file.
  EXPECT_EQ(p.record_offset, 3u);
  // 3 + 4: the first record counts once although it was written twice.
  EXPECT_EQ(p.bytes_sent, 7u);
  EXPECT_EQ(p.records_written, 3u);
  EXPECT_EQ(p.resends, 1u);
  // The start command, the first record twice, then the second record.
  EXPECT_EQ(p.line_bytes, 4u + 3 + 3 + 4);
  // This answer brings the empty third record, and the next one finds nothing left and completes
  // the upload.
  upload.OnByte(0x11);
  upload.OnByte(0x11);
  EXPECT_EQ(upload.State(), UploadState::kCompleted);
  EXPECT_EQ(upload.Progress().bytes_sent, 9u);
}

}  // namespace
