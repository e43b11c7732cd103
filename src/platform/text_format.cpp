/*
 * Formats text in the printf manner from typed arguments, so a format that doesn't match its
 * arguments can't read stray memory. FormatText copies plain text, parses each directive into a
 * Directive and hands it with the next argument to Render, which lets the argument's type decide
 * and calls snprintf just for numbers. Missing arguments print nothing, and the result is cut to a
 * number of characters, not bytes.
 */
#include "platform/text_format.h"

#include <algorithm>
#include <cstdio>

#include "platform/utf8.h"

namespace platform {

namespace {

// A width or precision of -1 means that none was given, which differs from a precision of 0.
struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  char conversion = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number, capped so a huge width can't ask for a huge buffer.
int ReadNumber(std::string_view format, std::size_t& i, int cap) {
  int n = 0;
  while (i < format.size() && IsDigit(format[i])) {
    // Capping at each digit also keeps n from overflowing: with cap 400, "12345" runs 1, 12, 123,
    // 400, 400.
    n = std::min(cap, n * 10 + (format[i] - '0'));
    ++i;
  }
  return n;
}

// Text is printed as text whatever the conversion says, and a number given to %s is printed in
// decimal. The length modifier is chosen here to suit the 64-bit value, not taken from the format.
std::string Render(const Directive& directive, const FormatArg* arg) {
  if (arg == nullptr) return {};
  std::string printf_directive = "%" + directive.flags;
  if (directive.width >= 0) printf_directive += std::to_string(directive.width);
  if (directive.precision >= 0) printf_directive += "." + std::to_string(directive.precision);

  const char c = directive.conversion;
  if (const auto* text = std::get_if<std::string>(arg)) {
    std::string s = *text;
    if (c == 's' || c == 'S') {
      if (directive.precision >= 0) s = TruncateUtf8Chars(s, static_cast<std::size_t>(directive.precision));
    }
    // Pad by characters, not bytes, as a UTF-16 printf would.
    std::size_t chars = 0;
    // Counts the bytes that start a character: "é" is two bytes but one character, so width 3 adds
    // two blanks.
    for (unsigned char b : s) chars += (b & 0xC0) != 0x80;
    if (directive.width > 0 && chars < static_cast<std::size_t>(directive.width)) {
      const std::string pad(static_cast<std::size_t>(directive.width) - chars, ' ');
      s = directive.flags.find('-') != std::string::npos ? s + pad : pad + s;
    }
    return s;
  }

  const std::int64_t value = std::get<std::int64_t>(*arg);
  // Large enough because FormatText caps width and precision at 400: the longest %f has a sign, 19
  // digits, a point and 400 decimals, 421 characters.
  char buffer[512];
  if (c == 'd' || c == 'i' || c == 's' || c == 'S') {
    printf_directive += "lld";
    std::snprintf(buffer, sizeof buffer, printf_directive.c_str(), static_cast<long long>(value));
  } else if (c == 'u' || c == 'o' || c == 'x' || c == 'X') {
    printf_directive += "ll";
    printf_directive += c;
    std::snprintf(buffer, sizeof buffer, printf_directive.c_str(),
                  static_cast<unsigned long long>(value));
  } else if (c == 'c') {
    std::string ch;
    if (value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
      // A character code, as %c takes it, written as UTF-8.
      AppendUtf8(ch, static_cast<char32_t>(value));
    }
    // Rendered again as text to get the padding by characters. The precision is dropped, as it
    // would otherwise cut the character away when 0. An invalid code or 0 leaves just the padding.
    Directive as_text = directive;
    as_text.precision = -1;
    as_text.conversion = 's';
    const FormatArg text_arg{ch};
    return Render(as_text, &text_arg);
  } else {  // f F e E g G
    printf_directive += c;
    std::snprintf(buffer, sizeof buffer, printf_directive.c_str(), static_cast<double>(value));
  }
  return buffer;
}

}  // namespace

std::string_view TruncateUtf8Chars(std::string_view utf8, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    // Tested at the start of the next character, so the last one kept has all its bytes.
    if (chars == max_chars) return utf8.substr(0, i);
    ++chars;
  }
  return utf8;
}

std::string FormatText(std::string_view format, std::span<const FormatArg> args,
                       std::size_t max_chars) {
  // Widths and precisions beyond this cannot matter: the result is cut anyway.
  constexpr int kNumberCap = 400;
  std::string out;
  std::size_t next = 0;
  // Arguments are used strictly in order, and a '*' takes one ahead of the value it applies to.
  // Once they run out, each further request gets null.
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  auto take_int = [&]() -> int {
    const FormatArg* a = take();
    const auto* n = a ? std::get_if<std::int64_t>(a) : nullptr;
    return n ? static_cast<int>(std::clamp<std::int64_t>(*n, -kNumberCap, kNumberCap)) : 0;
  };

  std::size_t i = 0;
  while (i < format.size()) {
    const auto percent = format.find('%', i);
    // Without a further '%', percent is npos and the count is so large that substr takes the whole
    // rest.
    out.append(format.substr(i, percent - i));
    if (percent == std::string_view::npos) break;
    i = percent + 1;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Directive directive;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) {
      // Each flag is kept once, so a long run of repeated flags can't lengthen the directive.
      if (directive.flags.find(format[i]) == std::string::npos) directive.flags += format[i];
      ++i;
    }
    if (i < format.size() && format[i] == '*') {
      ++i;
      directive.width = take_int();
      if (directive.width < 0) {  // a negative '*' width means left-justified
        directive.flags += '-';
        directive.width = -directive.width;
      }
    } else if (i < format.size() && IsDigit(format[i])) {
      directive.width = ReadNumber(format, i, kNumberCap);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        directive.precision = take_int();
        // A negative '*' precision counts as none given, as in printf.
        if (directive.precision < 0) directive.precision = -1;
      } else {
        // A '.' without digits gives 0, so "%.s" prints no characters.
        directive.precision = ReadNumber(format, i, kNumberCap);
      }
    }
    // Length modifiers, Microsoft's I64 included, are skipped, since Render sets its own.
    if (format.substr(i).starts_with("I64")) {
      i += 3;
    } else {
      while (i < format.size() && std::string_view("hlLzjtq").find(format[i]) != std::string_view::npos) ++i;
    }
    if (i >= format.size()) break;  // a format cut short prints nothing more
    directive.conversion = format[i++];
    if (std::string_view("diuoxXcsSfFeEgG").find(directive.conversion) == std::string_view::npos) {
      // Unknown conversion: show it as it stands.
      out.append(format.substr(percent, i - percent));
      // The conversion takes no argument, so the next directive gets the one that was due.
      continue;
    }
    out += Render(directive, take());
    // A UTF-8 character has at most 4 bytes, so for max_chars 10 a text of 41 bytes already holds
    // at least 11 characters.
    if (out.size() > max_chars * 4) break;  // already well past the limit
  }
  return std::string(TruncateUtf8Chars(out, max_chars));
}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args,
                       std::size_t max_chars) {
  return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()), max_chars);
}

}  // namespace platform
