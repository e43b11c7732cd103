#pragma once
// Exit statuses of orvane; scripts rely on them, so they never change meaning.
namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // the controller did not answer, or an operation failed
inline constexpr int kExitUsage = 2;     // the command line is wrong
inline constexpr int kExitBadFile = 3;   // a file cannot be read or is not valid
inline constexpr int kExitMismatch = 4;  // written, but the read-back differs

}  // namespace cli
