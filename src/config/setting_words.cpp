/*
 * Finds words in the current language for a setting and its value by building text keys from the
 * name or value. An empty text counts as "no words", so each function goes on to a more general
 * key and at last returns the spelling it was given. The language is asked for at each call, so a
 * change shows in the next lookup.
 */
#include "config/setting_words.h"

#include <algorithm>
#include <cctype>

#include "platform/language_texts.h"

namespace config {
namespace {

std::string Text(const std::string& key) { return platform::CurrentLanguage().GetText(key); }

std::string Formatted(const std::string& key, std::initializer_list<platform::FormatArg> args) {
  return platform::CurrentLanguage().GetFormattedText(key, args);
}

// "rs232.power_on" -> "RS232_POWER_ON"
std::string KeyPart(std::string_view name) {
  std::string key(name);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& c : key) c = c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::vector<std::string_view> Split(std::string_view name) {
  // The parts point into name and must not outlive it. Two dots in a row give an empty part, and a
  // name without dots gives one part.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string SettingLabelWords(const Setting& setting) {
  if (std::string label = Text("IDS_SETTING_" + KeyPart(setting.name)); !label.empty()) return label;
  const std::vector<std::string_view> parts = Split(setting.name);
  // The four PJLink inputs and the eight command rows share their words.
  if (parts.size() == 2 && parts[0] == "pjlink" && parts[1].starts_with("input")) {
    // The digits after "input" become the number in the shared phrase: "input3" gives 3.
    const std::int64_t input = std::atoi(std::string(parts[1].substr(5)).c_str());
    if (std::string label = Formatted("IDS_SETTING_PJLINK_INPUT", {input}); !label.empty()) return label;
  }
  if (parts.size() == 3 && parts[0] == "rs232") {
    const std::string row = Text("IDS_SETTING_RS232_ROW_" + KeyPart(parts[1]));
    const std::string part = Text("IDS_SETTING_RS232_PART_" + KeyPart(parts[2]));
    // Both words must exist, or the label would have a gap; otherwise the plain name is used.
    if (!row.empty() && !part.empty()) return Formatted("IDS_SETTING_RS232_ROW", {row, part});
  }
  return std::string(setting.name);  // a language file without the words: the file's name still says what it is
}

std::string SettingValueWords(const Setting& setting, const std::string& value) {
  std::string words;
  switch (setting.kind) {
    case Kind::kBool:
      if (value == "true" || value == "1") words = Text("IDS_VALUE_ON");
      if (value == "false" || value == "0") words = Text("IDS_VALUE_OFF");
      break;
    case Kind::kChoice:
      // A text of its own for the value wins over the general phrases below. Upper leaves dots
      // alone, unlike KeyPart, so "1.0" is looked up as IDS_VALUE_1.0.
      words = Text("IDS_VALUE_" + Upper(value));
      if (words.empty() && setting.name == "rs232.baud") words = Formatted("IDS_VALUE_BAUD", {value});
      // A command row's interval is in seconds.
      if (words.empty() && setting.name.ends_with(".interval")) words = Formatted("IDS_VALUE_SECONDS", {value});
      break;
    case Kind::kNumber:
      if (setting.unit == "s") words = Formatted("IDS_VALUE_SECONDS", {value});
      break;
    case Kind::kText:
      if (value.empty()) words = Text("IDS_VALUE_EMPTY");
      break;
    default:
      break;
  }
  // Values without words, such as a raw "#2" for an on/off setting, are shown as they are.
  return words.empty() ? value : words;
}

}  // namespace config
