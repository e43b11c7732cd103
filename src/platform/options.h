#pragma once
// The program's command-line options: "ip=<host[:port]>" and "/debug".
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Remembers the program's arguments (argv[0] is the program and is never matched).
// main() calls it before anything reads an option; tests set their own.
void SetCommandLine(int argc, const char* const* argv);

// Looks `name` up among the arguments, names compared without regard to case.
// A name ending in '=' matches an argument that contains it anywhere, and the value is
// everything after the name, in the argument's own case: "/ip=h", "ip=h" and "--ip=h"
// all give "h". Any other name matches an argument equal to it and gives the name itself.
// The first matching argument wins; with none the result is `default_text`.
std::string OptionValue(std::string_view name, std::string_view default_text = {});

// Whether an argument matches `name` as above, also when its value is empty ("ip=").
bool OptionGiven(std::string_view name);

// The same, written zero-terminated into `buffer` of `buffer_size` characters and cut
// to fit; with no buffer, into a per-thread buffer of 128 characters. Returns the number
// of characters written (0: absent or empty).
std::size_t GetOption(char* buffer, std::size_t buffer_size, const char* name,
                      const char* default_text = nullptr);

}  // namespace platform
