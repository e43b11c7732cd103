/*
 * Turns a refusal into a sentence. RefusalTexts holds the English formats, WordsOf fills one in
 * through the two callbacks it is given, and EnglishWords supplies callbacks that read that table
 * and use a setting's dotted name. Other callbacks put the same refusal into another language.
 */
#include "config/refusal.h"

#include <algorithm>

#include "config/setting_names.h"
#include "platform/text_format.h"

namespace config {

// Built on the first call and shared from then on. The %s of a text are filled by position, first
// from a refusal's args and then from its cause, so changing their number or order here means
// changing the code that builds the refusal as well.
const std::vector<RefusalText>& RefusalTexts() {
  static const std::vector<RefusalText> texts = {
      // A value of a setting.
      {"IDS_VALUE_NOT_BOOL", "expected true or false, not \"%s\""},
      {"IDS_VALUE_NOT_NUMBER", "expected a whole number from 0 to %s, not \"%s\""},
      {"IDS_VALUE_NO_IPV4", "expected an IPv4 address such as 192.168.0.10"},
      {"IDS_VALUE_NOT_IPV4", "expected an IPv4 address such as 192.168.0.10, not \"%s\""},
      {"IDS_VALUE_NOT_MAC", "expected a MAC address such as 00:1A:2B:3C:4D:5E, not \"%s\""},
      {"IDS_VALUE_NOT_UTF8", "the text is not valid UTF-8"},
      {"IDS_VALUE_ZERO_CHARACTER", "the text holds a zero character"},
      {"IDS_VALUE_CONTROL_CHARACTER", "the text holds a control character (a line break, a tab or the like)"},
      {"IDS_VALUE_TEXT_TOO_LONG", "the text is %s bytes long; at most %s bytes fit"},
      {"IDS_VALUE_NOT_CHOICE", "expected one of %s, not \"%s\""},
      {"IDS_VALUE_NOT_HEX_BYTE", "\"%s\" is not a byte of two hexadecimal digits"},
      {"IDS_VALUE_COMMAND_TOO_LONG", "a command holds at most %s bytes"},
      {"IDS_VALUE_TOO_MANY_CHARACTERS", "at most %s characters, not \"%s\""},
      {"IDS_VALUE_NOT_SINGLE_BYTE", "only single-byte characters fit, not \"%s\""},
      // A configuration file.
      {"IDS_CONFIG_NOT_JSON", "not a JSON file: %s at offset %s"},
      {"IDS_CONFIG_NOT_OBJECT", "not a configuration file: the JSON is not an object"},
      {"IDS_CONFIG_GIVEN_TWICE", "\"%s\" is given twice"},
      {"IDS_CONFIG_WRONG_FORMAT", "not a configuration file: \"format\" is not \"%s\""},
      {"IDS_CONFIG_BAD_VERSION", "\"version\" must be a whole number from 1 to %s"},
      {"IDS_CONFIG_NEWER_VERSION",
       "the file was made by a newer version of the program (format version %s); this one reads version %s"},
      {"IDS_CONFIG_UNKNOWN_ENTRY", "unknown entry \"%s\""},
      {"IDS_CONFIG_ENTRY_NOT_TEXT", "\"%s\" must be a text"},
      {"IDS_CONFIG_BAD_MAC_ENTRY", "\"mac\": %s"},
      {"IDS_CONFIG_BAD_IMAGE", "\"image\" must be %s hexadecimal digits"},
      {"IDS_CONFIG_BAD_SETTINGS", "\"settings\" must be an object of named values"},
      {"IDS_CONFIG_UNKNOWN_SETTING", "unknown setting \"%s\""},
      {"IDS_CONFIG_NOT_A_VALUE", "expected a value, not %s"},
      {"IDS_CONFIG_JSON_LIST", "a list"},
      {"IDS_CONFIG_JSON_OBJECT", "an object"},
      {"IDS_CONFIG_JSON_NULL", "nothing (null)"},
      {"IDS_CONFIG_EMPTY", "the file holds neither an image nor any setting"},
      {"IDS_CONFIG_TOO_LARGE", "too large to be a configuration file"},
      {"IDS_CONFIG_UNREADABLE", "cannot be read (%s)"},
      {"IDS_FILE_NOT_REGULAR", "not a regular file"},
  };
  return texts;
}

// For example, the key IDS_VALUE_NOT_CHOICE with the args "0, 1, 2" and "5" and the setting
// rs232.parity gives in English: rs232.parity: expected one of 0, 1, 2, not "5".
std::string WordsOf(const Refusal& refusal, const RefusalWords& words) {
  std::string text;
  // Ready-made words bypass the formatting, so a percent sign in a system's message is not taken
  // for a placeholder. Without args they are empty.
  if (refusal.key.empty()) {
    text = refusal.args.empty() ? std::string() : refusal.args.front();
  } else {
    std::vector<platform::FormatArg> args(refusal.args.begin(), refusal.args.end());
    // A cause is worded by the same callbacks and its whole sentence becomes one argument; if it
    // names a setting, that prefix comes along inside.
    for (const Refusal& cause : refusal.cause) args.emplace_back(WordsOf(cause, words));
    text = platform::FormatText(words.format(refusal.key), args);
  }
  // The name is added after formatting, so it is never read as part of a format.
  if (refusal.setting == nullptr) return text;
  return words.setting_name(*refusal.setting) + ": " + text;
}

std::string EnglishWords(const Refusal& refusal) {
  static const RefusalWords english{
      [](std::string_view key) {
        const auto& texts = RefusalTexts();
        const auto it = std::find_if(texts.begin(), texts.end(), [key](const RefusalText& t) { return t.key == key; });
        // A key that the table lacks becomes its own format, so the message still shows which one
        // it was.
        return it == texts.end() ? std::string(key) : std::string(it->english);
      },
      [](const Setting& setting) { return std::string(setting.name); }};
  return WordsOf(refusal, english);
}

}  // namespace config
