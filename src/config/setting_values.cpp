/*
 * Converts between the bytes of an image and the text a person reads or types for one setting.
 * ValueText picks a format by the setting's kind; StoreValueText picks a parser the same way,
 * which checks the text and writes the bytes. The parsers work on a copy of the image that is
 * taken over only on success. ApplyValueText, SetByName and SameValue build on these two, so they
 * share one idea of what a value looks like. A refusal travels as a key with arguments and becomes
 * English only in the overload with a string error.
 */
#include "config/setting_values.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "config/refusal.h"
#include "platform/text_field.h"
#include "platform/utf8.h"

namespace config {

namespace {

using protocol::kRecordCommandMax;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes must be compared first: std::equal reads as many characters from b as a has. Only A
  // to Z are folded, so the result doesn't depend on the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Plain decimal digits only, no sign, no spaces; none when larger than `max`.
std::optional<unsigned> ParseDecimal(std::string_view s, unsigned max) {
  // Ten digits are enough for any 32-bit value, and 9999999999 still fits the 64-bit sum, so the
  // loop can't overflow. Leading zeros count towards the ten.
  if (s.empty() || s.size() > 10) return std::nullopt;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  // Checked on the wide value, before the cast could cut it down to something that looks in range.
  if (v > max) return std::nullopt;
  return static_cast<unsigned>(v);
}

// "#<decimal>": a raw stored value, up to what the field can hold.
std::optional<unsigned> ParseRaw(std::string_view s, unsigned max) {
  // A lone "#" is refused here; ParseDecimal then refuses signs and spaces, so "#-1" and "# 5"
  // fail too.
  if (s.size() < 2 || s.front() != '#') return std::nullopt;
  return ParseDecimal(s.substr(1), max);
}

std::string Raw(unsigned value) { return "#" + std::to_string(value); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint8_t> ParseHexByte(std::string_view s) {
  if (s.size() != 2 || HexDigit(s[0]) < 0 || HexDigit(s[1]) < 0) return std::nullopt;
  return static_cast<std::uint8_t>(HexDigit(s[0]) * 16 + HexDigit(s[1]));
}

std::string HexByte(std::uint8_t b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[b >> 4], kHex[b & 0x0F]};
}

// The number of zero bits below the field: mask 0x30 gives 4. The mask must have a bit set,
// because for 0 the result is the full width of unsigned, and shifting by that is undefined.
int Shift(std::uint8_t mask) { return std::countr_zero(static_cast<unsigned>(mask)); }

// A two-byte number is stored low byte first: bytes 34 12 read as 0x1234. Anything else is the
// masked bits of one byte, moved down: mask 0x0C on byte 0x0B gives 2.
unsigned FieldValue(const Setting& s, const Image& image) {
  if (s.kind == Kind::kNumber && s.size == 2)
    return image[s.offset] | (static_cast<unsigned>(image[s.offset + 1]) << 8);
  return (image[s.offset] & s.mask) >> Shift(s.mask);
}

void StoreFieldValue(const Setting& s, Image& image, unsigned value) {
  if (s.kind == Kind::kNumber && s.size == 2) {
    image[s.offset] = static_cast<std::uint8_t>(value);
    image[s.offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return;
  }
  auto& byte = image[s.offset];
  // Keeps the neighbours' bits and cuts off value bits that don't fit the mask. Storing 1 with
  // mask 0x30 in 0xA5 clears it to 0x85, then adds 0x10, giving 0x95.
  byte = static_cast<std::uint8_t>((byte & ~s.mask) | ((value << Shift(s.mask)) & s.mask));
}

// The largest value the bits can hold, not the largest the controller expects: mask 0x30 gives 3.
// Raw "#" values are bounded by this.
unsigned FieldMax(const Setting& s) {
  if (s.kind == Kind::kNumber && s.size == 2) return 0xFFFF;
  return static_cast<unsigned>(s.mask) >> Shift(s.mask);
}

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Like Fail, returns false so that a parser can refuse in one statement. The parsers don't name
// the setting; RefusedValues adds it afterwards.
bool Refuse(Refusal* why, std::string key, std::vector<std::string> args = {}) {
  if (why) *why = Refusal{std::move(key), std::move(args), {}, nullptr};
  return false;
}

std::string ChoiceList(const Setting& s) {
  std::string list;
  for (const Choice& c : s.choices) {
    if (!list.empty()) list += ", ";
    list += c.text;
  }
  return list;
}

std::optional<double> ParseNumber(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string copy(s);
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  // The whole text must have been read as a number, so "9600 baud" is none. A zero character
  // inside stops strtod early and fails here as well.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return v;
}

bool StoreBool(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  bool on;
  if (EqualsNoCase(text, "true") || EqualsNoCase(text, "on") || text == "1") {
    on = true;
  } else if (EqualsNoCase(text, "false") || EqualsNoCase(text, "off") || text == "0") {
    on = false;
  } else if (auto raw = s.IsBitField() ? std::nullopt : ParseRaw(text, 0xFF)) {
    // A whole byte can hold more than 0 and 1, and ValueText shows such a byte as "#2", so that
    // form is taken back. For a bit field ValueText writes no raw form, and none is accepted.
    image[s.offset] = static_cast<std::uint8_t>(*raw);
    return true;
  } else {
    return Refuse(error, "IDS_VALUE_NOT_BOOL", {std::string(text)});
  }
  if (s.IsBitField()) {
    StoreFieldValue(s, image, on ? 1u : 0u);
  } else {
    image[s.offset] = on ? 1 : 0;
  }
  return true;
}

bool StoreNumber(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  // Two limits apply: a plain number goes up to the setting's max, a raw one up to what the field
  // holds. With a max of 100 in a full byte, "200" is refused but "#200" is stored.
  std::optional<unsigned> v = ParseDecimal(text, static_cast<unsigned>(s.max));
  if (!v) v = ParseRaw(text, FieldMax(s));
  if (!v) return Refuse(error, "IDS_VALUE_NOT_NUMBER", {std::to_string(s.max), std::string(text)});
  StoreFieldValue(s, image, *v);
  return true;
}

bool StoreIpv4(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  std::uint8_t octets[4];
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    // The last round takes all that is left, so "1.2.3.4.5" ends with the part "4.5", which is no
    // number. "1.2.3" runs out of dots in the third round.
    const std::size_t dot = i < 3 ? rest.find('.') : rest.size();
    if (dot == std::string_view::npos) return Refuse(error, "IDS_VALUE_NO_IPV4");
    const std::string_view part = rest.substr(0, dot);
    // At most three digits, so "0001" is refused although its value would fit. Leading zeros don't
    // mean octal: "010" is 10. An empty part, as in "1..2.3", fails in ParseDecimal.
    const auto v = part.size() <= 3 ? ParseDecimal(part, 255) : std::nullopt;
    if (!v) return Refuse(error, "IDS_VALUE_NOT_IPV4", {std::string(text)});
    octets[i] = static_cast<std::uint8_t>(*v);
    rest = i < 3 ? rest.substr(dot + 1) : std::string_view{};
  }
  std::copy(octets, octets + 4, image.begin() + s.offset);
  return true;
}

bool StoreMac(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  std::uint8_t bytes[protocol::kMacAddressSize];
  const auto refuse = [&] { return Refuse(error, "IDS_VALUE_NOT_MAC", {std::string(text)}); };
  // Six pairs and five separators make 17 characters. With the length fixed, each index in the
  // loop is in range; the last pair starts at 15.
  if (text.size() != 17) return refuse();
  for (int i = 0; i < 6; ++i) {
    const auto b = ParseHexByte(text.substr(static_cast<std::size_t>(i) * 3, 2));
    if (!b) return refuse();
    // No separator follows the last pair, and index 17 would be past the end. The two separators
    // may be mixed within one address.
    if (i < 5 && text[static_cast<std::size_t>(i) * 3 + 2] != ':' && text[static_cast<std::size_t>(i) * 3 + 2] != '-')
      return refuse();
    bytes[i] = *b;
  }
  std::copy(bytes, bytes + 6, image.begin() + s.offset);
  return true;
}

bool StoreText(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  // A zero inside the text would end it early when the field is read back, and the rest would be
  // lost without a word.
  if (text.find('\0') != std::string_view::npos) return Refuse(error, "IDS_VALUE_ZERO_CHARACTER");
  // Before the UTF-8 check: a lone surrogate from a QString is told as what it is.
  if (platform::HasControlCharacter(text))
    return Refuse(error, "IDS_VALUE_CONTROL_CHARACTER");
  if (!platform::DecodeUtf8(text)) return Refuse(error, "IDS_VALUE_NOT_UTF8");
  // One byte is kept for the terminating zero, so a field of 32 bytes takes 31. Bytes are counted,
  // not characters: an accented letter can use two.
  const auto limit = static_cast<std::size_t>(s.size - 1);
  if (text.size() > limit)
    return Refuse(error, "IDS_VALUE_TEXT_TOO_LONG", {std::to_string(text.size()), std::to_string(limit)});
  platform::StoreTextField(image.data() + s.offset, static_cast<std::size_t>(s.size), text);
  return true;
}

bool StoreChoice(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  // Spelling is tried first, then the numeric value, then the raw form, so a text that matches a
  // choice by name never reaches the looser rules.
  for (const Choice& c : s.choices) {
    if (EqualsNoCase(text, c.text)) {
      StoreFieldValue(s, image, c.value);
      return true;
    }
  }
  // "1" for "1.0", "9600.0" for "9600": the same number is the same choice.
  if (const auto number = ParseNumber(text)) {
    for (const Choice& c : s.choices) {
      const auto choice = ParseNumber(c.text);
      if (choice && *choice == *number) {
        StoreFieldValue(s, image, c.value);
        return true;
      }
    }
  }
  // Lets a stored value that matches no choice, shown by ValueText as "#7" for example, be given
  // back.
  if (const auto raw = ParseRaw(text, FieldMax(s))) {
    StoreFieldValue(s, image, *raw);
    return true;
  }
  return Refuse(error, "IDS_VALUE_NOT_CHOICE", {ChoiceList(s), std::string(text)});
}

bool StoreCommand(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  std::uint8_t bytes[kRecordCommandMax] = {};
  int n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    const std::string_view token = text.substr(i, end - i);
    const auto b = ParseHexByte(token);
    // Each token must be exactly two hex digits: in "A0 1" the "1" is refused, and "A001" is
    // refused as a whole. Blanks only part the tokens, so an empty text is a valid command of
    // length 0.
    if (!b) return Refuse(error, "IDS_VALUE_NOT_HEX_BYTE", {std::string(token)});
    // Checked before the write below, which would otherwise run past the end of bytes.
    if (n == kRecordCommandMax)
      return Refuse(error, "IDS_VALUE_COMMAND_TOO_LONG", {std::to_string(kRecordCommandMax)});
    bytes[n++] = *b;
    i = end;
  }
  std::uint8_t* field = image.data() + s.offset;  // length byte, then the command bytes
  field[0] = static_cast<std::uint8_t>(n);
  // Clears what a longer earlier command left behind: "A0 01" becomes 02 A0 01 and then zeros. The
  // field needs room for the length byte and n more.
  std::fill(field + 1, field + s.size, std::uint8_t{0});
  std::copy(bytes, bytes + n, field + 1);
  return true;
}

bool StoreChars(const Setting& s, Image& image, std::string_view text, Refusal* error) {
  const auto decoded = platform::DecodeUtf8(text);
  if (!decoded) return Refuse(error, "IDS_VALUE_NOT_UTF8");
  // Counts characters, not UTF-8 bytes, because each one is stored as a single byte: U+00E9 takes
  // two bytes in the text but becomes one byte, E9. There is no terminator, so a text may fill the
  // whole field.
  if (decoded->size() > static_cast<std::size_t>(s.size))
    return Refuse(error, "IDS_VALUE_TOO_MANY_CHARACTERS", {std::to_string(s.size), std::string(text)});
  for (char32_t cp : *decoded) {
    if ((cp > 0 && cp < 0x20) || cp == 0x7F)
      return Refuse(error, "IDS_VALUE_CONTROL_CHARACTER");
    // A zero is refused because ValueText stops at the first zero byte; above 0xFF a character has
    // no single byte to go into.
    if (cp == 0 || cp > 0xFF) return Refuse(error, "IDS_VALUE_NOT_SINGLE_BYTE", {std::string(text)});
  }
  // The rest of the field is filled with zeros, which is how ValueText finds the end of a short
  // text.
  for (int i = 0; i < s.size; ++i) {
    image[s.offset + i] =
        static_cast<std::size_t>(i) < decoded->size() ? static_cast<std::uint8_t>((*decoded)[i]) : std::uint8_t{0};
  }
  return true;
}

// A stored control character is shown as '?', byte for byte as malformed UTF-8 is (a
// bidirectional control, three bytes, as one): shown texts are printed one a line, and a
// line break in one would forge the next. The shown text, given back unchanged, keeps the
// stored bytes, and it never holds what a text setting refuses.
std::string WithoutControlCharacters(std::string text) {
  if (!platform::HasControlCharacter(text)) return text;
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // NextUtf8 moves i past the character it reads; the loop has no other step, and start to i are
    // the bytes that character took.
    const char32_t c = platform::NextUtf8(text, i);
    const bool control = c < 0x20 || c == 0x7F || platform::IsBidiControl(c);
    shown += control ? std::string_view("?") : std::string_view(text).substr(start, i - start);
  }
  return shown;
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
  if (platform::DecodeUtf8(bytes)) return std::string(bytes);
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Take the longest well-formed character at i, else one replacement character.
    bool taken = false;
    // Longer lengths come first, and those that run past the end are skipped so that shorter ones
    // still get a try. The test for exactly one character matters: four plain letters decode well
    // but must be taken one at a time. Bytes 61 FF 62 come out as "a?b".
    for (std::size_t len = 4; len >= 1; --len) {
      if (i + len > bytes.size()) continue;
      const auto one = platform::DecodeUtf8(bytes.substr(i, len));
      if (one && one->size() == 1) {
        out.append(bytes.substr(i, len));
        i += len;
        taken = true;
        break;
      }
    }
    if (!taken) {
      // One byte for one byte, so a shown text always fits back into its field.
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string ValueText(const Setting& s, const Image& image) {
  const std::uint8_t* p = image.data() + s.offset;
  switch (s.kind) {
    case Kind::kBool:
      if (s.IsBitField()) return FieldValue(s, image) ? "true" : "false";
      // Shown raw, so that a byte such as 2 isn't taken for "true" and turned into 1 when the text
      // is stored again.
      if (p[0] > 1) return Raw(p[0]);
      return p[0] == 1 ? "true" : "false";
    case Kind::kNumber: {
      const unsigned v = FieldValue(s, image);
      // Above max the plain form would be refused by StoreNumber, so the raw form is written.
      return v > static_cast<unsigned>(s.max) ? Raw(v) : std::to_string(v);
    }
    case Kind::kIpv4:
      return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
             std::to_string(p[3]);
    case Kind::kMac: {
      std::string text;
      for (int i = 0; i < s.size; ++i) {
        if (i) text += ':';
        text += HexByte(p[i]);
      }
      return text;
    }
    case Kind::kText:
      // The last byte of the field is the terminator's, whatever it holds.
      return WithoutControlCharacters(SanitizeUtf8(platform::ReadTextField(p, static_cast<std::size_t>(s.size - 1))));
    case Kind::kChoice: {
      const unsigned v = FieldValue(s, image);
      for (const Choice& c : s.choices) {
        // If two choices had the same value, the first in the table would be shown.
        if (c.value == v) return std::string(c.text);
      }
      return Raw(v);
    }
    case Kind::kCommand: {
      // The length byte comes from the image and can hold anything up to 255; the limit keeps the
      // loop from reading beyond the command bytes.
      const int length = std::min<int>(p[0], kRecordCommandMax);
      std::string text;
      for (int i = 0; i < length; ++i) {
        if (i) text += ' ';
        text += HexByte(p[1 + i]);
      }
      return text;
    }
    case Kind::kChars: {
      std::string text;
      // Each byte is the character of the same number, so E9 becomes U+00E9. The size is tested
      // too because a full field has no zero to stop at.
      for (int i = 0; i < s.size && p[i] != 0; ++i) platform::AppendUtf8(text, p[i]);
      return WithoutControlCharacters(std::move(text));
    }
  }
  return {};
}

bool StoreValueText(const Setting& s, Image& image, std::string_view text, std::string* error) {
  Refusal why;
  // Passing a Refusal picks the other overload, which does the storing; this one only puts the
  // reason into words.
  if (StoreValueText(s, image, text, why)) return true;
  return Fail(error, EnglishWords(why));
}

bool StoreValueText(const Setting& s, Image& image, std::string_view text, Refusal& why) {
  Refusal* error = &why;
  // The parsers write here, so a refusal leaves the caller's image as it was.
  Image scratch = image;
  bool ok = false;
  const std::string_view trimmed = Trim(text);
  switch (s.kind) {
    case Kind::kBool: ok = StoreBool(s, scratch, trimmed, error); break;
    case Kind::kNumber: ok = StoreNumber(s, scratch, trimmed, error); break;
    case Kind::kIpv4: ok = StoreIpv4(s, scratch, trimmed, error); break;
    case Kind::kMac: ok = StoreMac(s, scratch, trimmed, error); break;
    // Texts and character fields get the untrimmed text, since blanks at either end are part of
    // the value. A command gets it too and skips blanks by itself.
    case Kind::kText: ok = StoreText(s, scratch, text, error); break;
    case Kind::kChoice: ok = StoreChoice(s, scratch, trimmed, error); break;
    case Kind::kCommand: ok = StoreCommand(s, scratch, text, error); break;
    case Kind::kChars: ok = StoreChars(s, scratch, text, error); break;
  }
  if (ok) image = scratch;
  return ok;
}

bool ApplyValueText(const Setting& s, Image& image, std::string_view text, std::string* error) {
  Image scratch = image;
  if (!StoreValueText(s, scratch, text, error)) return false;
  // Compares the shown values, not the typed text: "a0  01" over a stored "A0 01" is the same
  // value and leaves the image alone. A text that can't be stored has already failed above.
  if (ValueText(s, scratch) != ValueText(s, image)) image = scratch;
  return true;
}

// The caller must pass a value pointer; error may be null. On failure the value is not written.
bool GetByName(std::string_view name, const Image& image, std::string* value, std::string* error) {
  const Setting* s = FindSetting(name);
  if (!s) return Fail(error, "unknown setting \"" + std::string(name) + "\"");
  *value = ValueText(*s, image);
  return true;
}

bool SetByName(std::string_view name, Image& image, std::string_view value, std::string* error) {
  const Setting* s = FindSetting(name);
  if (!s) return Fail(error, "unknown setting \"" + std::string(name) + "\"");
  std::string why;
  if (!StoreValueText(*s, image, value, &why)) return Fail(error, std::string(name) + ": " + why);
  return true;
}

// Compares what is shown, so bytes behind a text's end make no difference, nor do two different
// control characters that both appear as '?'.
bool SameValue(const Setting& s, const Image& a, const Image& b) { return ValueText(s, a) == ValueText(s, b); }

void CopySetting(const Setting& s, const Image& from, Image& to) {
  if (s.IsBitField()) {
    // With mask 0x01, copying from 0x0F into 0xF0 gives 0xF1: the other seven bits belong to other
    // settings or to none.
    to[s.offset] = static_cast<std::uint8_t>((to[s.offset] & ~s.mask) | (from[s.offset] & s.mask));
    return;
  }
  std::copy(from.begin() + s.offset, from.begin() + s.offset + s.size, to.begin() + s.offset);
}

}  // namespace config
