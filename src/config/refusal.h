#pragma once
// Why a configuration file or a setting's value is refused, kept as the key of its words in
// the language files and what fills them, so the window can say it in the user's language
// while the command-line tool prints the same English words as ever.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct Setting;

struct Refusal {
  // The language-file key of the words ("IDS_CONFIG_NOT_JSON"); empty: args[0] is the
  // words themselves (a system's or a parser's own text).
  std::string key;
  std::vector<std::string> args;  // fill the words' %s, in order
  // Words that fill the last %s after `args`: at most one, in the same language.
  std::vector<Refusal> cause;
  // The setting whose value is at fault; the words then follow its name.
  const Setting* setting = nullptr;
};

// How a refusal is put into words: the format of a key, and the way a setting is named.
struct RefusalWords {
  std::function<std::string(std::string_view key)> format;
  std::function<std::string(const Setting& setting)> setting_name;
};

std::string WordsOf(const Refusal& refusal, const RefusalWords& words);
// The tool's words: English, each setting by its name ("network.ip: expected ...").
std::string EnglishWords(const Refusal& refusal);

// Every key a refusal may carry, with its English words; the language files give each.
struct RefusalText {
  std::string_view key;
  std::string_view english;
};
const std::vector<RefusalText>& RefusalTexts();

}  // namespace config
