/*
 * Translates LineSettings into a termios in two steps: each field is looked up as a flag or speed
 * constant, then the results are laid over a raw copy of the port's current settings. A lookup
 * that fails yields nullopt, and BuildRawTermios gives up before it builds anything if one of its
 * four lookups did. Nothing here touches a port.
 */
#include "serial/line_settings.h"

#include <utility>

namespace serial {

namespace {

// Rates must match exactly, as termios speeds are codes rather than bits per second: 9600 finds
// B9600, 9601 finds nothing.
constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<tcflag_t> SizeFlag(std::uint8_t byte_size) {
  switch (byte_size) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
  }
}

std::optional<tcflag_t> ParityFlags(std::uint8_t parity) {
  switch (parity) {
    // Zero is a valid answer here, distinct from nullopt: no parity simply sets no flag.
    case kNoParity: return tcflag_t{0};
    case kOddParity: return tcflag_t{PARENB | PARODD};
    case kEvenParity: return tcflag_t{PARENB};
    // CMSPAR turns odd/even into a parity bit stuck at 1 (mark) or 0 (space).
    case kMarkParity: return tcflag_t{PARENB | PARODD | CMSPAR};
    case kSpaceParity: return tcflag_t{PARENB | CMSPAR};
    default: return std::nullopt;
  }
}

std::optional<tcflag_t> StopFlags(std::uint8_t stop_bits, std::uint8_t byte_size) {
  switch (stop_bits) {
    case kOneStopBit: return tcflag_t{0};
    // UARTs send 1.5 stop bits for CSTOPB with 5-bit characters, and only then.
    case kOne5StopBits: return byte_size == 5 ? std::optional<tcflag_t>(CSTOPB) : std::nullopt;
    case kTwoStopBits: return tcflag_t{CSTOPB};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<speed_t> BaudConstant(std::uint32_t baud_rate) {
  for (const auto& [rate, constant] : kSpeeds)
    if (rate == baud_rate) return constant;
  return std::nullopt;
}

std::optional<termios> BuildRawTermios(const termios& current, const LineSettings& line) {
  const auto speed = BaudConstant(line.baud_rate);
  const auto size = SizeFlag(line.byte_size);
  const auto parity = ParityFlags(line.parity);
  const auto stop = StopFlags(line.stop_bits, line.byte_size);
  if (!speed || !size || !parity || !stop) return std::nullopt;

  termios t = current;
  cfmakeraw(&t);
  // cfmakeraw leaves IXOFF, IXANY and INPCK alone, so they are cleared here.
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  // Old bits must go before the new ones are ORed in: cfmakeraw leaves CS8, and CS8 | CS7 would
  // still be CS8.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // 7 data bits, even parity and 2 stop bits add CS7 | PARENB | CSTOPB.
  t.c_cflag |= CLOCAL | CREAD | *size | *parity | *stop;
  // VMIN 1 with a non-blocking descriptor: no data reads as EAGAIN, so a read of 0 bytes
  // means the line hung up rather than "nothing yet".
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, *speed);
  cfsetospeed(&t, *speed);
  return t;
}

}  // namespace serial
