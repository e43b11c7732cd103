/*
 * Checks how BuildRawTermios turns a LineSettings into a raw termios, or refuses it by returning
 * no value. Each table row starts from the same deliberately dirty termios, so flags that must be
 * cleared are set beforehand. Accepted rows are then compared for frame, speed, flow control and
 * read behaviour.
 */
#include "serial/line_settings.h"

#include <gtest/gtest.h>

namespace {

using serial::BuildRawTermios;
using serial::LineSettings;

// Settings a console might have left behind: cooked, echoing, both kinds of flow control.
termios DirtyTermios() {
  // CLOCAL, CREAD and VMIN stay zero here, so the builder itself has to set them.
  termios t{};
  t.c_iflag = ICRNL | IXON | IXOFF | IXANY | INPCK | ISTRIP | PARMRK | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  t.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  return t;
}

struct Row {
  LineSettings line;
  bool accepted;
  speed_t speed;
  // Compared exactly under kFrameMask, so a leftover bit fails too: CS7 left in place would spoil
  // the CS5 and CS6 rows.
  tcflag_t frame;  // CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
};

constexpr tcflag_t kFrameMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

TEST(LineSettingsTest, BuildsRawFramesOrRefuses) {
  const Row rows[] = {
      {{9600, 8, serial::kNoParity, serial::kOneStopBit}, true, B9600, CS8},
      {{115200, 7, serial::kEvenParity, serial::kTwoStopBits}, true, B115200, CS7 | PARENB | CSTOPB},
      {{19200, 8, serial::kOddParity, serial::kOneStopBit}, true, B19200, CS8 | PARENB | PARODD},
      {{4800, 7, serial::kMarkParity, serial::kOneStopBit}, true, B4800, CS7 | PARENB | PARODD | CMSPAR},
      {{2400, 6, serial::kSpaceParity, serial::kOneStopBit}, true, B2400, CS6 | PARENB | CMSPAR},
      {{1200, 5, serial::kNoParity, serial::kOne5StopBits}, true, B1200, CS5 | CSTOPB},
      {{9600, 8, serial::kNoParity, serial::kOne5StopBits}, false, 0, 0},  // 1.5 needs 5 bits
      {{12345, 8, serial::kNoParity, serial::kOneStopBit}, false, 0, 0},
      {{9600, 9, serial::kNoParity, serial::kOneStopBit}, false, 0, 0},
      {{9600, 4, serial::kNoParity, serial::kOneStopBit}, false, 0, 0},
      {{9600, 8, 5, serial::kOneStopBit}, false, 0, 0},
      {{9600, 8, serial::kNoParity, 3}, false, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.line.baud_rate << " " << int(row.line.byte_size) << " parity "
                                    << int(row.line.parity) << " stop " << int(row.line.stop_bits));
    const auto t = BuildRawTermios(DirtyTermios(), row.line);
    ASSERT_EQ(t.has_value(), row.accepted);
    // Refused rows end here; their zero speed and frame are placeholders that are not compared.
    if (!t) continue;
    EXPECT_EQ(t->c_cflag & kFrameMask, row.frame);
    EXPECT_EQ(cfgetispeed(&*t), row.speed);
    EXPECT_EQ(cfgetospeed(&*t), row.speed);
    EXPECT_EQ(t->c_cflag & CRTSCTS, 0u);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    EXPECT_EQ(t->c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
    EXPECT_EQ(t->c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(t->c_iflag & (ICRNL | INPCK | ISTRIP | PARMRK), 0u);
    EXPECT_EQ(t->c_oflag & OPOST, 0u);
    EXPECT_EQ(t->c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // With VMIN 1 and VTIME 0 a blocking read waits for at least one byte, with no timer.
    EXPECT_EQ(t->c_cc[VMIN], 1);
    EXPECT_EQ(t->c_cc[VTIME], 0);
  }
}

}  // namespace
