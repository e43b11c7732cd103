#pragma once
// Text in the Korean Windows code page (949: EUC-KR with the Unified Hangul Code
// extension), as a file saved on a Korean Windows system through its ANSI code page is.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The UTF-8 form of code page 949 bytes; none when any byte sequence is not a character
// of the code page (a stray byte, a lead byte without its trail byte).
std::optional<std::string> Cp949ToUtf8(std::string_view bytes);

// The code page 949 form of UTF-8 text; none when a character has no place in it or the
// text is not valid UTF-8.
std::optional<std::string> Utf8ToCp949(std::string_view utf8);

}  // namespace platform
