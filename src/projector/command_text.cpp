/*
 * Converts between the typed text of a projector command and its bytes. TextToBytes walks the text
 * token by token, and BytesToText writes one token per byte, so its output can go back through the
 * first. UnknownTokens repeats the same splitting and the same token limit, so it reports on
 * exactly the tokens TextToBytes looks at. UTF-8 input becomes UTF-16 first, which leaves one
 * parser for both overloads. No state is kept between calls.
 */
#include "projector/command_text.h"

namespace projector {
namespace {

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Only the token is folded to upper case, so `word` must be given in upper case already.
bool TokenIs(std::u16string_view token, std::u16string_view word) {
  if (token.size() != word.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (Upper(token[i]) != word[i]) return false;
  }
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  c = Upper(c);
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// strtol(token, .., 16) on a two-character token, low 8 bits. White space before the
// number is skipped and a sign is taken as strtol does; "0x" needs a digit after it,
// which two characters never leave room for.
std::uint8_t TwoCharacterHex(std::u16string_view token) {
  // A space isn't in this list because the caller has already split the text at spaces.
  std::size_t i = 0;
  while (i < token.size() && (token[i] == u'\t' || token[i] == u'\n' || token[i] == u'\v' ||
                              token[i] == u'\f' || token[i] == u'\r')) {
    ++i;
  }
  bool negative = false;
  if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) {
    negative = token[i] == u'-';
    ++i;
  }
  long value = 0;
  // Stops at the first non-digit and keeps what it has, so "A-" gives 0A and "G1" gives 00.
  for (; i < token.size(); ++i) {
    const int digit = HexDigit(token[i]);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  // "-F" becomes -15, whose low 8 bits are F1.
  if (negative) value = -value;
  return static_cast<std::uint8_t>(static_cast<unsigned long>(value) & 0xFF);
}

// Appends the UTF-16 code units of one code point.
void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    // U+1F600 leaves 0xF600 here, which gives the pair D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      // Reached by a stray continuation byte, by C0 and C1, which could only start overlong forms,
      // and by F5 and above, which lie past U+10FFFF.
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // j counts the bytes taken, lead byte included. A byte that is no continuation is left for the
    // next round, so E2 82 41 gives one U+FFFD and then "A".
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra) && i + j < s.size(); ++j) {
      const auto cc = static_cast<unsigned char>(s[i + j]);
      if ((cc & 0xC0) != 0x80) break;
      cp = (cp << 6) | (cc & 0x3F);
    }
    const bool complete = j == static_cast<std::size_t>(extra) + 1;
    // Two-byte forms need no test here, since a lead byte of at least C2 already means 0x80 or
    // more.
    const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF));
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (!complete || overlong || surrogate) {
      out += u'\uFFFD';
      i += j;  // the lead byte and the continuation bytes taken with it
      continue;
    }
    AppendUtf16(out, cp);
    i += j;
  }
  return out;
}

}  // namespace

CommandBytes TextToBytes(std::u16string_view text) {
  CommandBytes result;
  std::size_t examined = 0;
  std::size_t start = 0;
  // Each token adds at most one byte, so this limit on tokens also keeps the write into
  // result.bytes inside the array.
  while (examined < kCommandMaxBytes) {
    const std::size_t space = text.find(u' ', start);
    const std::u16string_view token =
        text.substr(start, space == std::u16string_view::npos ? std::u16string_view::npos : space - start);
    ++examined;
    int byte = -1;
    // The words must be tested before the two-character case, or "CR" would be read as hex and
    // give 0C.
    if (TokenIs(token, u"SP")) {
      byte = 0x20;
    } else if (TokenIs(token, u"CR")) {
      byte = 0x0D;
    } else if (TokenIs(token, u"LF")) {
      byte = 0x0A;
    } else if (token.size() == 1) {
      // A lone digit is a character too: "5" gives 35, while the byte 5 has to be typed as "05".
      byte = token[0] & 0xFF;
    } else if (token.size() == 2) {
      byte = TwoCharacterHex(token);
    }
    if (byte >= 0) result.bytes[result.length++] = static_cast<std::uint8_t>(byte);
    if (space == std::u16string_view::npos) break;
    start = space + 1;
  }
  return result;
}

std::vector<std::u16string> UnknownTokens(std::u16string_view text) {
  std::vector<std::u16string> unknown;
  std::size_t start = 0;
  for (std::size_t examined = 0; examined < kCommandMaxBytes; ++examined) {
    const std::size_t space = text.find(u' ', start);
    const std::u16string_view token =
        text.substr(start, space == std::u16string_view::npos ? std::u16string_view::npos : space - start);
    const bool word = TokenIs(token, u"SP") || TokenIs(token, u"CR") || TokenIs(token, u"LF");
    // Stricter than TwoCharacterHex: "1G" and "-1" do give a byte there but are still reported
    // here.
    const bool hex_pair = token.size() == 2 && HexDigit(token[0]) >= 0 && HexDigit(token[1]) >= 0;
    if (!word && (token.size() > 2 || (token.size() == 2 && !hex_pair))) unknown.emplace_back(token);
    if (space == std::u16string_view::npos) break;
    start = space + 1;
  }
  return unknown;
}

// A malformed sequence standing alone as a token becomes U+FFFD and so gives the byte FD.
CommandBytes TextToBytes(std::string_view utf8) { return TextToBytes(std::u16string_view(Utf8ToUtf16(utf8))); }

std::string BytesToText(const std::uint8_t* bytes, std::size_t length, bool character_mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = bytes[i];
    if (!text.empty()) text += ' ';
    if (character_mode && b == 0x20) {
      text += "SP";
    } else if (character_mode && b > 0x20 && b < 0x7F) {
      // A digit shown as a character reads back correctly because one-character tokens are never
      // taken as hex.
      text += static_cast<char>(b);
    } else {
      text += kHex[b >> 4];
      text += kHex[b & 0x0F];
    }
  }
  return text;
}

}  // namespace projector
