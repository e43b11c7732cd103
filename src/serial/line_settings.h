#pragma once
// Line settings of a serial port and the raw termios that carries them out.
#include <termios.h>

#include <cstdint>
#include <optional>

namespace serial {

// Parity and stop-bit codes as the rest of the program numbers them.
enum ParityCode : std::uint8_t { kNoParity = 0, kOddParity = 1, kEvenParity = 2, kMarkParity = 3, kSpaceParity = 4 };
enum StopBitsCode : std::uint8_t { kOneStopBit = 0, kOne5StopBits = 1, kTwoStopBits = 2 };

struct LineSettings {
  std::uint32_t baud_rate = 9600;
  std::uint8_t byte_size = 8;
  std::uint8_t parity = kNoParity;
  std::uint8_t stop_bits = kOneStopBit;
};

// The termios speed constant for a rate in bits per second; nullopt for a rate the
// driver interface has no constant for.
std::optional<speed_t> BaudConstant(std::uint32_t baud_rate);

// Raw mode for a byte protocol, starting from the port's current settings: no echo, no
// line editing, no signals, no output processing, no flow control of either kind, the
// receiver on and modem lines ignored, reads returning whatever has arrived. nullopt when
// a setting has no termios form (an unknown rate, a byte size outside 5..8, an unknown
// parity or stop-bit code, 1.5 stop bits with more than 5 data bits).
std::optional<termios> BuildRawTermios(const termios& current, const LineSettings& line);

}  // namespace serial
