// Any bytes as an INI file: parsing, lookups, a write and a round trip through the
// writer must neither crash nor lose the written key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/language_texts.h"
#include "platform/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::IniFile ini = platform::IniFile::Parse(bytes);

  for (const auto& section : ini.Sections()) {
    for (const auto& key : ini.Keys(section)) {
      // Language texts from a file are expanded, split and used as formats.
      const std::string text = platform::ExpandLineBreaks(ini.Get(section, key, ""));
      platform::SplitMessageAndCaption(text);
      platform::SplitAtBars(text);
      platform::FormatText(text, {std::string("x"), 1, 2});
    }
  }

  if (ini.Set("FUZZ", "Key", "value")) {
    const platform::IniFile again = platform::IniFile::Parse(ini.Serialize());
    if (again.Get("FUZZ", "Key", "") != "value") std::abort();
  }
  return 0;
}
