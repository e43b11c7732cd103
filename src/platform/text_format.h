#pragma once
// printf-style formatting for formats that come from files (language texts): the
// arguments carry their types, so a format that asks for the wrong type or for more
// arguments than given prints something sensible instead of reading stray memory.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

using FormatArg = std::variant<std::int64_t, std::string>;

// Understands flags, width, precision ('*' too), the length modifiers h hh l ll z j t L
// and I64, and the conversions d i u o x X c s S f F e E g G and %%.
// A number given to %s is printed in decimal, a text given to a number conversion is
// printed as text, and a conversion without an argument prints nothing. The result is
// cut at `max_chars` characters (code points), never inside one.
std::string FormatText(std::string_view format, std::span<const FormatArg> args,
                       std::size_t max_chars = 8191);
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args,
                       std::size_t max_chars = 8191);

// The longest prefix of `utf8` with at most `max_chars` characters.
std::string_view TruncateUtf8Chars(std::string_view utf8, std::size_t max_chars);

}  // namespace platform
